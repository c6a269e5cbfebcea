#!/usr/bin/env bash
# Sets up the machine, builds in Release and runs the whole test suite through ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT

run_ctest() {
    local dir="$1"; shift
    # Editor and format tests need an X server: always a private one, so that the run
    # neither shows windows on the user's desktop nor depends on other X programs.
    HOME="$scratch_home" "$root/scripts/with-xvfb.sh" \
        ctest --test-dir "$dir" --output-on-failure "$@"
}

run_ctest "$root/build" -j "$(nproc)"

# Further stages (sanitizer builds, fuzzing) live in scripts/test-stages/, run in name order.
if [ -d "$root/scripts/test-stages" ]; then
    for stage in "$root"/scripts/test-stages/*.sh; do
        [ -e "$stage" ] || continue
        echo "== $(basename "$stage")"
        ROOT="$root" SCRATCH_HOME="$scratch_home" bash "$stage"
    done
fi
