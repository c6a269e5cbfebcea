#!/usr/bin/env bash
# Under ThreadSanitizer: the slot stress test (host state calls on their own thread, slot
# operations on the message thread, the audio thread processing), and the processor's and
# its timers' lifetime (destroyed on a host thread while the message thread is inside a
# callback, and made and destroyed on host threads again and again). No data race may be
# reported. Builds only the state and processor test executables.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"
source "$ROOT/scripts/test-stages/sanitizer-build.bash"

build_dir="${KORVA_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
start=$SECONDS

sanitizer_build "$build_dir" "thread" OFF korva_tests_state korva_tests_processor

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/test-stages/tsan.supp"

HOME="$SCRATCH_HOME" "$build_dir/tests/korva_tests_state" --gtest_color=no \
    --gtest_filter='SlotConcurrency.*' --gtest_repeat=2

HOME="$SCRATCH_HOME" "$build_dir/tests/korva_tests_processor" --gtest_color=no \
    --gtest_filter='MessageThreadTimer.*:ProcessorLifetime.*:MessageThreadPoller.*' --gtest_repeat=2

echo "tsan stage: $((SECONDS - start)) s"
