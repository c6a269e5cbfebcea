#!/usr/bin/env bash
# The unit test suite once more, built with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer. The same build also holds the fuzz target that the next
# stage runs, so JUCE is compiled only once for both.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"
source "$ROOT/scripts/test-stages/sanitizer-build.bash"

build_dir="${KORVA_ASAN_BUILD_DIR:-$ROOT/build-asan}"
start=$SECONDS

sanitizer_build "$build_dir" "address,undefined" ON all

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/test-stages/lsan.supp:print_suppressions=0"

HOME="$SCRATCH_HOME" with_display ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -L unit -j "$(nproc)"

echo "asan-ubsan unit stage: $((SECONDS - start)) s"
