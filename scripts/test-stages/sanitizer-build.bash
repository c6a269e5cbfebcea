# Shared by the sanitizer stages (sourced, not run: test.sh runs only *.sh here).
# Configures and builds the given targets of a clang build with sanitizers; each such
# build compiles JUCE again, so it holds only what its stage needs: no plug-in formats,
# no format test, no benchmarks.
#   sanitizer_build <build-dir> <sanitizers> <fuzzers ON|OFF> <target>...

sanitizer_build() {
    local build_dir="$1" sanitizers="$2" fuzzers="$3"
    shift 3

    HOME="$SCRATCH_HOME" CC=clang CXX=clang++ cmake -S "$ROOT" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="-gline-tables-only" \
        -DKORVA_SANITIZE="$sanitizers" \
        -DKORVA_BUILD_FUZZERS="$fuzzers" \
        -DKORVA_BUILD_PLUGINS=OFF \
        -DKORVA_BUILD_BENCHMARKS=OFF \
        -DKORVA_BUILD_TESTS=ON > /dev/null

    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done

    HOME="$SCRATCH_HOME" cmake --build "$build_dir" --parallel "${KORVA_JOBS:-$(nproc)}" "${targets[@]}"
}

# Runs a command under an X server of its own (editor tests); see scripts/with-xvfb.sh.
with_display() {
    "$ROOT/scripts/with-xvfb.sh" "$@"
}
