# The project's own code compiles with -Wall -Wextra -Werror (on top of JUCE's recommended
# warnings); JUCE's headers do not. JUCE's module sources are compiled inside the shared
# code target and JUCE's headers warn under some compilers (gcc's -Wdangling-pointer in
# juce_ListenerList.h), so the flags go on the project's own source files only, and those
# files see JUCE's include directories as system headers.
#
# A directory given both with -I and -isystem is searched as a system directory by gcc
# and clang, so adding -isystem per source file leaves the search order as it is and the
# JUCE sources' own compile flags untouched.

set(korva_juce_system_dirs
    "${JUCE_MODULES_DIR}"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")

set(KORVA_JUCE_SYSTEM_INCLUDE_FLAGS "")
foreach(dir IN LISTS korva_juce_system_dirs)
    list(APPEND KORVA_JUCE_SYSTEM_INCLUDE_FLAGS "-isystem${dir}")
endforeach()
set(KORVA_STRICT_WARNING_FLAGS -Wall -Wextra -Werror ${KORVA_JUCE_SYSTEM_INCLUDE_FLAGS})

# Every source file of <target> is the project's own (tests, benchmarks, fuzzers).
function(korva_strict_warnings target)
    target_compile_options(${target} PRIVATE ${KORVA_STRICT_WARNING_FLAGS})
endfunction()

# Only the given files of <target> are the project's own (a target that also compiles
# JUCE's module sources).
function(korva_strict_warnings_for_sources target)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS ${KORVA_STRICT_WARNING_FLAGS})
endfunction()
