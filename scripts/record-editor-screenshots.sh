#!/usr/bin/env bash
# Records the editor's reference pictures anew, after a deliberate change to its look:
#   tests/unit/editor/screenshots/<state>_<percent>.png  (defaults, bypassed, mode; 75 to 200 %;
#   the dialogs and the preset browser at 100 and 200 %)
# Test runs only ever compare with these files; this is the one command that writes them.
# Look at the new pictures (git diff --stat, an image viewer) before committing them.
#   record-editor-screenshots.sh [build-dir]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    HOME="$scratch_home" cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
HOME="$scratch_home" cmake --build "$build_dir" --parallel "${KORVA_JOBS:-$(nproc)}" --target korva_tests_editor

HOME="$scratch_home" "$build_dir/tests/korva_tests_editor" --gtest_color=no \
    --gtest_also_run_disabled_tests --gtest_filter='*.DISABLED_RecordEditorScreenshots'

git -C "$root" status --short -- tests/unit/editor/screenshots
