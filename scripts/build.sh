#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh <build-dir> [cmake options...]
# JUCE's LV2 step constructs the processor, which writes preset folders: HOME points at a
# temporary folder for the build so nothing lands in the real user's folders.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"; shift

scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT

jobs="${KORVA_JOBS:-$(nproc)}"

HOME="$scratch_home" cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
HOME="$scratch_home" cmake --build "$build_dir" --parallel "$jobs"
