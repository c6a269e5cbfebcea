# Makes a target that uses the shared code library: it links the library and sees the
# same JUCE headers and settings, without compiling JUCE again.
function(korva_use_shared_code target)
    target_link_libraries(${target} PRIVATE Korva)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:Korva,COMPILE_OPTIONS>)
    korva_strict_warnings(${target})
endfunction()
