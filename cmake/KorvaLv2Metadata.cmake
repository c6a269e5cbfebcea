# A build step of the project's own after JUCE's LV2 helper has written the bundle's
# turtle files: scale points at the plain values that select them, no empty maintainer
# e-mail (see lv2/KorvaLv2Metadata.cpp). The JUCE sources stay untouched.

add_executable(korva_lv2_metadata "${CMAKE_CURRENT_LIST_DIR}/lv2/KorvaLv2Metadata.cpp")
target_compile_features(korva_lv2_metadata PRIVATE cxx_std_17)

function(korva_mend_lv2_metadata lv2_target)
    # POST_BUILD commands run in the order they were added, so this runs after JUCE's
    # helper, which juce_add_plugin registered first.
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND korva_lv2_metadata "$<TARGET_FILE_DIR:${lv2_target}>"
        VERBATIM)
endfunction()
