#!/usr/bin/env bash
# Records the engine's reference data anew, after a deliberate change to the sound:
#   tests/unit/engine/data/bitexact_digests.txt  (bit-exact digests of the generated scenarios)
#   tests/unit/engine/data/format_reference.f32  (the output the format tests compare with)
#   tests/unit/engine/data/chain_digests.txt     (bit-exact digests of the engine alone, also
#                                                 checked on aarch64 by the cross stage)
# Test runs only ever check these files; this is the one command that writes them. Review
# the difference (git diff) and say in the commit why the sound changed.
#   record-references.sh [build-dir]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    HOME="$scratch_home" cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
HOME="$scratch_home" cmake --build "$build_dir" --parallel "${KORVA_JOBS:-$(nproc)}" --target korva_tests_engine

HOME="$scratch_home" "$build_dir/tests/korva_tests_engine" --gtest_color=no \
    --gtest_also_run_disabled_tests --gtest_filter='*.DISABLED_Record*'

git -C "$root" status --short -- tests/unit/engine/data
