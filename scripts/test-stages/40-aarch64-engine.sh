#!/usr/bin/env bash
# The engine on a processor other than x86: the engine alone (tests/engine-alone) is
# cross-compiled for 64-bit ARM and its tests run under qemu-aarch64. The same portable
# build of the chain compiled for x86-64 runs the same tests here first and must give the
# recorded digests to the bit, so a difference on aarch64 points at the processor or its
# C library, not at the portable code.
set -euo pipefail
: "${ROOT:?}" "${SCRATCH_HOME:?}"

start=$SECONDS

# The cross compiler, the emulator and GoogleTest's sources (built for both processors).
packages=(g++-aarch64-linux-gnu qemu-user googletest)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "aarch64 stage: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="${KORVA_JOBS:-$(nproc)}"
source_dir="$ROOT/tests/engine-alone"

# build_and_test <build-dir> [cmake options...]
build_and_test() {
    local build_dir="$1"; shift
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
    cmake --build "$build_dir" --parallel "$jobs"
    HOME="$SCRATCH_HOME" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
}

x86_build="${KORVA_ENGINE_X86_BUILD_DIR:-$ROOT/build-engine-x86}"
outputs="$x86_build/chain-outputs"
rm -rf "$outputs"
mkdir -p "$outputs"

# Every digest must match here; the outputs are kept for the comparison below.
echo "-- x86-64, the portable build only"
export KORVA_CHAIN_WRITE_OUTPUTS="$outputs"
build_and_test "$x86_build" -DKORVA_PORTABLE_CHAIN_ONLY=ON
unset KORVA_CHAIN_WRITE_OUTPUTS

# A scenario whose digest differs (glibc's tanf rounds some inputs otherwise on aarch64;
# see tests/unit/engine/ChainDigestTest.cpp) must match the x86-64 outputs within 1e-5.
echo "-- aarch64 under qemu-aarch64"
export KORVA_CHAIN_COMPARE_OUTPUTS="$outputs"
build_and_test "${KORVA_ENGINE_AARCH64_BUILD_DIR:-$ROOT/build-engine-aarch64}" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/aarch64-linux-gnu.cmake"
unset KORVA_CHAIN_COMPARE_OUTPUTS

echo "aarch64 stage: $((SECONDS - start)) s"
