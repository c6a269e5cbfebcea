#!/usr/bin/env bash
# The shortcut subscription list under ThreadSanitizer: editors closing on a host thread
# while the message thread walks the list for a SHORTCUTS toggle (stand-in editors, then
# two real editors), and the list made once by editors opening on several threads. No
# data race may be reported. Shares the build tree of the slot stage; builds only the
# shortcuts and editor test executables.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"
source "$ROOT/scripts/test-stages/sanitizer-build.bash"

build_dir="${KORVA_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
start=$SECONDS

sanitizer_build "$build_dir" "thread" OFF korva_tests_shortcuts korva_tests_editor

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/test-stages/tsan.supp"

HOME="$SCRATCH_HOME" "$build_dir/tests/korva_tests_shortcuts" --gtest_color=no \
    --gtest_filter='SubscriptionTest.*:SubscriptionListCreation.*' --gtest_repeat=3

HOME="$SCRATCH_HOME" "$build_dir/tests/korva_tests_editor" --gtest_color=no \
    --gtest_filter='EditorShortcutTeardown.*:EditorFixture.DestroyedOnAWorkerThread*' --gtest_repeat=2

echo "tsan shortcuts stage: $((SECONDS - start)) s"
