#!/usr/bin/env bash
# Sets up the machine, checks the C++ formatting, builds in Release and runs the whole test
# suite through ctest, then the further stages in scripts/test-stages/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

scratch_home="$(mktemp -d)"
times_file="$(mktemp)"
trap 'rm -rf "$scratch_home" "$times_file"' EXIT

# Each step's time, printed at the end: where a run's time goes. Beside the wall-clock time
# the CPU time of the step's processes, which a busy machine stretches far less.
timings=()
cpu_now=0
read_cpu() {
    # `times` prints the shell's and then its children's user and system time ("1m2.5s").
    # It runs in this shell (not in a pipe or $(...), a subshell without those children).
    times > "$times_file"
    cpu_now=$(tail -n 1 "$times_file" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d", t }')
}
step_start=$SECONDS
cpu_start=0
step_done() {
    read_cpu
    timings+=("$(printf '%5d s wall %6d s CPU  %s' $((SECONDS - step_start)) $((cpu_now - cpu_start)) "$1")")
    step_start=$SECONDS
    cpu_start=$cpu_now
}
report_timings() {
    read_cpu
    echo "== test.sh timings"
    printf '%s\n' "${timings[@]}"
    printf '%5d s wall %6d s CPU  %s\n' "$SECONDS" "$cpu_now" "in all"
}

"$root/scripts/setup.sh"
step_done "set-up"

# Formatting first: a minute's build is not worth starting on a tree that fails anyway.
if ! bash "$root/scripts/format.sh" --check; then
    echo "test: the files above are not formatted; run scripts/format.sh" >&2
    exit 1
fi
step_done "format check"

# The run command builds the same folder with the tests and benchmarks off: say what this
# build is for, so that the cache left by an earlier run can never switch the tests off.
"$root/scripts/build.sh" "$root/build" \
    -DKORVA_BUILD_PLUGINS=ON -DKORVA_BUILD_TESTS=ON -DKORVA_BUILD_BENCHMARKS=ON
step_done "Release build"

run_ctest() {
    local dir="$1"; shift
    # Editor and format tests need an X server: always a private one, so that the run
    # neither shows windows on the user's desktop nor depends on other X programs.
    # A run that finds no tests at all is a broken build, not a pass.
    HOME="$scratch_home" "$root/scripts/with-xvfb.sh" \
        ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@"
}

run_ctest "$root/build" -j "$(nproc)"
step_done "ctest (Release)"

# Further stages (sanitizer builds, fuzzing) live in scripts/test-stages/, run in name order.
if [ -d "$root/scripts/test-stages" ]; then
    for stage in "$root"/scripts/test-stages/*.sh; do
        [ -e "$stage" ] || continue
        echo "== $(basename "$stage")"
        ROOT="$root" SCRATCH_HOME="$scratch_home" bash "$stage"
        step_done "$(basename "$stage")"
    done
fi
report_timings
