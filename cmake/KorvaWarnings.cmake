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

# JUCE's own module sources (compiled inside the shared code and plug-in targets) include
# JUCE's headers by relative path, so -isystem does not quiet them. gcc 12 reports
# -Wdangling-pointer in juce_ListenerList.h about 67 times per build: the list keeps the
# address of a local iterator while it calls the listeners and takes it off again before
# returning, which gcc cannot see. Off for JUCE's sources only, in the directory that
# compiles them; the project's own files keep every warning, as errors.
file(GLOB korva_juce_sources_to_quiet
    "${JUCE_MODULES_DIR}/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*.mm"
    "${JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/*.cpp")
function(korva_quiet_juce_sources)
    set_property(SOURCE ${korva_juce_sources_to_quiet} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        APPEND PROPERTY COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
endfunction()
