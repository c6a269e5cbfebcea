#!/usr/bin/env bash
# The editor's teardown on a host thread under ThreadSanitizer: editors destroyed on a
# worker thread while the message thread runs, with call-outs open, and while another
# editor's SHORTCUTS toggle walks the subscription list. No data race may be reported.
# Shares the build tree of the other ThreadSanitizer stages; builds only the editor tests.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"
source "$ROOT/scripts/test-stages/sanitizer-build.bash"

build_dir="${KORVA_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
start=$SECONDS

sanitizer_build "$build_dir" "thread" OFF korva_tests_editor

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/test-stages/tsan.supp"

HOME="$SCRATCH_HOME" "$build_dir/tests/korva_tests_editor" --gtest_color=no \
    --gtest_filter='*DestroyedOnAWorkerThread*:*FromAWorkerThread*:*WorkerThreadDismissal*' --gtest_repeat=3

echo "tsan editor stage: $((SECONDS - start)) s"
