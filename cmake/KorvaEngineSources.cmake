# The engine's sources and the rule they are compiled by, in one place for every build that
# compiles them: the plug-in's shared code (CMakeLists.txt) and the engine alone
# (tests/engine-alone), which builds them for other processors too.

get_filename_component(korva_engine_dir "${CMAKE_CURRENT_LIST_DIR}/../source/engine" ABSOLUTE)
file(GLOB_RECURSE korva_engine_sources CONFIGURE_DEPENDS "${korva_engine_dir}/*.cpp")

# The engine's output is fixed to the bit (tests/unit/engine): no multiply and add may be
# fused into one rounding, also not in the functions it compiles for newer processors. The
# rule goes by the glob, so a new engine file is built by it too.
#
# The one exception is VectorTanh.cpp: its AVX2 and AVX-512 paths may fuse, as their checked
# exp allows for the difference (see the comment there). It takes no flag of its own and
# builds as its target does.
function(korva_engine_without_fused_multiply_add target)
    set(fixed_sources ${korva_engine_sources})
    list(FILTER fixed_sources EXCLUDE REGEX "/VectorTanh\\.cpp$")
    set_property(SOURCE ${fixed_sources} TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
endfunction()
