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
    # Editor tests need an X server; start a private one when there is no display.
    if [ -z "${DISPLAY:-}" ]; then
        HOME="$scratch_home" xvfb-run -a -s "-screen 0 1280x1024x24" \
            ctest --test-dir "$dir" --output-on-failure "$@"
    else
        HOME="$scratch_home" ctest --test-dir "$dir" --output-on-failure "$@"
    fi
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
