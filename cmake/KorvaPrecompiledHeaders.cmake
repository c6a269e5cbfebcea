# Every source file of the project includes JUCE's module headers, and parsing them is most
# of its compile time (about five of six seconds). The project's own files therefore share
# one precompiled header of them per target; JUCE's own module sources, which set their
# own switches before including those headers, are left out.

set(KORVA_PRECOMPILED_JUCE_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>)

file(GLOB korva_juce_module_sources
    "${JUCE_MODULES_DIR}/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*.mm")

# The precompiled header of <target> holds JUCE's headers (and any extra headers given).
# JUCE's directories are system directories for the whole target, so the header is built
# with the same warning state as the project's files that use it.
function(korva_precompile_juce target)
    target_compile_options(${target} PRIVATE ${KORVA_JUCE_SYSTEM_INCLUDE_FLAGS})
    target_precompile_headers(${target} PRIVATE ${KORVA_PRECOMPILED_JUCE_HEADERS} ${ARGN})
    set_source_files_properties(${korva_juce_module_sources}
        TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
