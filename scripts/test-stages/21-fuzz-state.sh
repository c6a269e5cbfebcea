#!/usr/bin/env bash
# Fuzzes the outside readers (libFuzzer, with ASan and UBSan) for a bounded time each,
# from seeds made at run time: the host state reader and the slot snapshot check, and
# the preset file loader, side by side. Any finding fails the stage and leaves the
# crashing input in the build folder.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"
source "$ROOT/scripts/test-stages/sanitizer-build.bash"

build_dir="${KORVA_ASAN_BUILD_DIR:-$ROOT/build-asan}"
seconds="${KORVA_FUZZ_SECONDS:-60}"
start=$SECONDS

sanitizer_build "$build_dir" "address,undefined" ON korva_fuzz_state korva_fuzz_presets korva_fuzz_seeds

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/test-stages/lsan.supp:print_suppressions=0"

work="$build_dir/fuzz-run"
rm -rf "$work"
mkdir -p "$work/state" "$work/presets" "$work/artifacts"

HOME="$SCRATCH_HOME" "$build_dir/fuzz/korva_fuzz_seeds" "$work/state" "$work/presets"

# fuzz_one <target> <corpus> <dictionary> <regressions folder>
fuzz_one() {
    local target="$1" corpus="$2" dict="$3" regressions="$4"

    # Inputs that once found a fault run first, every time.
    HOME="$SCRATCH_HOME" "$build_dir/fuzz/$target" "$regressions"/*

    HOME="$SCRATCH_HOME" "$build_dir/fuzz/$target" "$corpus" \
        -dict="$dict" \
        -max_total_time="$seconds" \
        -max_len=65536 \
        -timeout=10 \
        -rss_limit_mb=4096 \
        -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$target-"
}

# The two fuzzers run side by side, one core each; the stage fails if either finds anything.
fuzz_one korva_fuzz_state "$work/state" "$ROOT/fuzz/state.dict" "$ROOT/fuzz/regressions/state" \
    > "$work/state.log" 2>&1 &
state_job=$!
fuzz_one korva_fuzz_presets "$work/presets" "$ROOT/fuzz/presets.dict" "$ROOT/fuzz/regressions/presets" \
    > "$work/presets.log" 2>&1 &
presets_job=$!

# Prints a fuzzer's log: its last lines when it passed, all of it when it failed.
report() {
    local job="$1" log="$2"
    echo "-- $(basename "$log" .log)"
    if wait "$job"; then
        tail -n 30 "$log"
    else
        cat "$log"
        return 1
    fi
}

status=0
report "$state_job" "$work/state.log" || status=1
report "$presets_job" "$work/presets.log" || status=1
[ "$status" -eq 0 ] || { echo "fuzz stage: a fuzzer failed (inputs in $work/artifacts)"; exit 1; }

echo "fuzz stage: $((SECONDS - start)) s"
