# Makes a target that uses the shared code library: it links the library and sees the
# same JUCE headers and settings, without compiling JUCE again.
#
# The plug-ins are built without JUCE_MODAL_LOOPS_PERMITTED; the tests, benchmarks and
# fuzzers run the message loop themselves until a condition holds, so they are compiled
# with it and link the loop's one function (tests/support/MessageLoop.cpp). Nothing in the
# switch changes the layout of a JUCE class this project uses: it only declares the
# modal functions.
if(NOT TARGET korva_message_loop)
    add_library(korva_message_loop STATIC "${PROJECT_SOURCE_DIR}/tests/support/MessageLoop.cpp")
    target_link_libraries(korva_message_loop PRIVATE Korva)
    target_include_directories(korva_message_loop PRIVATE $<TARGET_PROPERTY:Korva,INCLUDE_DIRECTORIES>)
    target_compile_definitions(korva_message_loop PRIVATE
        $<TARGET_PROPERTY:Korva,COMPILE_DEFINITIONS> JUCE_MODAL_LOOPS_PERMITTED=1)
    target_compile_options(korva_message_loop PRIVATE $<TARGET_PROPERTY:Korva,COMPILE_OPTIONS>)
    korva_strict_warnings(korva_message_loop)
endif()

function(korva_use_shared_code target)
    target_link_libraries(${target} PRIVATE korva_message_loop Korva)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,COMPILE_DEFINITIONS>
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,COMPILE_OPTIONS>)
    korva_strict_warnings(${target})
endfunction()

# JUCE's VST3 and LV2 hosting, for the format test host and the instance benchmark only:
# the plug-ins ship without it. JUCE's plug-in module is compiled once more with hosting
# on (about a minute of one core); it defines everything the shared library's copy of that
# module does, and comes first on the link line, so the linker takes it and never the
# library's copy. Call this before korva_use_shared_code.
function(korva_use_plugin_hosting target)
    if(NOT TARGET korva_plugin_hosting)
        add_library(korva_plugin_hosting STATIC
            "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp"
            "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp")
        target_link_libraries(korva_plugin_hosting PUBLIC Korva)
        target_include_directories(korva_plugin_hosting PRIVATE $<TARGET_PROPERTY:Korva,INCLUDE_DIRECTORIES>)
        target_compile_definitions(korva_plugin_hosting
            PRIVATE $<TARGET_PROPERTY:Korva,COMPILE_DEFINITIONS>
            PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
        target_compile_options(korva_plugin_hosting PRIVATE
            $<TARGET_PROPERTY:Korva,COMPILE_OPTIONS> ${KORVA_JUCE_SYSTEM_INCLUDE_FLAGS})
        korva_quiet_juce_sources()
    endif()
    target_link_libraries(${target} PRIVATE korva_plugin_hosting)
endfunction()

# The test programs' own code is glue around the shared code library, which keeps the
# build type's optimisation: at -O1 a test file compiles in about half the time of -O3,
# and what the tests measure (the library's output, to the bit) does not change.
# Benchmarks and fuzzers keep the build type's level.
function(korva_quick_test_code target)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()
