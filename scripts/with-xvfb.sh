#!/usr/bin/env bash
# Runs a command under an X server of its own: a private Xvfb that picks a free display
# number itself (-displayfd) and reports it once it accepts connections. Unlike
# `xvfb-run -a`, which probes for a free number and starts the server afterwards, two runs
# started at the same moment can never end up on one display, and the command never talks
# to a server that belongs to another program (and may go away under it).
#
# -noreset: by default an X server resets when its last client disconnects, and a client
# that connects during the reset loses its connection; with ctest starting and ending
# test processes all the time, a slow starter (valgrind) could connect just then and be
# killed by SIGPIPE on its first write.
#
# The command runs with KORVA_REQUIRE_DISPLAY=1: a test case that needs a display and
# finds none fails instead of skipping, since here a display was promised.
#   with-xvfb.sh <command> [args...]
set -euo pipefail

work="$(mktemp -d)"
xvfb_pid=""

cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!

# The server writes its display number when it is ready; end of file means it failed.
number=""
read -r -t 60 number < "$work/display" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "with-xvfb: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2 || true
    exit 1
fi

status=0
DISPLAY=":$number" KORVA_REQUIRE_DISPLAY=1 "$@" || status=$?
exit "$status"
