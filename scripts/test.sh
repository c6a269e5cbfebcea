#!/usr/bin/env bash
# Sets up the machine, checks the C++ formatting, builds in Release and runs the whole test
# suite through ctest, then the further stages in scripts/test-stages/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

# Formatting first: a minute's build is not worth starting on a tree that fails anyway.
if ! bash "$root/scripts/format.sh" --check; then
    echo "test: the files above are not formatted; run scripts/format.sh" >&2
    exit 1
fi

# The run command builds the same folder with the tests and benchmarks off: say what this
# build is for, so that the cache left by an earlier run can never switch the tests off.
"$root/scripts/build.sh" "$root/build" \
    -DKORVA_BUILD_PLUGINS=ON -DKORVA_BUILD_TESTS=ON -DKORVA_BUILD_BENCHMARKS=ON

scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT

run_ctest() {
    local dir="$1"; shift
    # Editor and format tests need an X server: always a private one, so that the run
    # neither shows windows on the user's desktop nor depends on other X programs.
    # A run that finds no tests at all is a broken build, not a pass.
    HOME="$scratch_home" "$root/scripts/with-xvfb.sh" \
        ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@"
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
