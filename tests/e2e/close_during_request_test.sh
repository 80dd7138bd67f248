#!/usr/bin/env bash
# Closing the window while the program waits for a camera's answer: the real program on a real
# X server in a test LAN with one camera that trickles its answers a byte a second. The password
# is typed and Search clicked with real input events; once the camera has the first question,
# Close is clicked. The program must end at once (the bound below only proves it does not wait
# for the camera), and the camera must get no question after the click, least of all one with
# an empty password.
#
#   close_during_request_test.sh PROGRAM
# Skipped (exit 77; a failure under CI) without root or without Xvfb and xdotool.
set -uo pipefail
. "${NT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/support/skip.sh"

program=${1:?usage: close_during_request_test.sh PROGRAM}
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
bin=${NT_BINARY_DIR:?NT_BINARY_DIR is not set (run through ctest)}
password=demo
# "admin:" + the password in Base64, and "admin:" alone.
auth_right="Authorization: Basic YWRtaW46ZGVtbw=="
auth_empty="Authorization: Basic YWRtaW46\\\\r"

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

name=ntcl$$
work=$(mktemp -d /tmp/nt-close-test.XXXXXX)
chmod 700 "$work"
xvfb_pid="" program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill -KILL "$program_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill -TERM "$xvfb_pid" 2>/dev/null
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [[ -f "$work/program.log" ]] && cat "$work/program.log"
    [[ -f "$record" ]] && cat "$record"
    exit 1
}

# A multi-revision camera: four version questions and the mode question before anything else.
echo "model=TR-T303H mac=02:00:00:00:00:13 ip=10.77.0.13 rev_net=1.00 rev_sys=2.00" \
    "rev_cam=3.00 rev_lens=4.00 mode=TR-T303ZQS password=$password fault=trickle trickle_bps=1" \
    >"$work/cameras.conf"
bash "$src/tools/testlan.sh" up "$name" "$work/cameras.conf" --sim "$bin/tools/camera-sim" ||
    fail "the test LAN did not come up"
record=/tmp/nt-lan-$name/record.log

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
unset XAUTHORITY QT_QPA_PLATFORM

ip netns exec "$name-pc" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Nalder Tarvex$' | head -n 1)
[[ -n "$id" ]] || fail "the program's window did not appear"
sleep 0.5

# Positions in the window's client area: the right-hand column follows the right edge (the
# left edges are width - 162 for the password edit, width - 185 for Search, width - 138 for
# Close), the rows at the template's dialog units (13 pixels per 8 units).
eval "$(xdotool getwindowgeometry --shell "$id")"
click() {
    xdotool mousemove --window "$id" "$1" "$2" click 1
    sleep 0.2
}
click $((WIDTH - 162 + 46)) $((47 * 13 / 8 + 11))
xdotool type --delay 40 "$password"
sleep 0.2
click $((WIDTH - 185 + 31)) $((17 * 13 / 8 + 11))

# The first question reaches the camera after the search's three seconds.
asked=0
for _ in $(seq 1 300); do
    if grep -q '^http ' "$record" 2>/dev/null; then
        asked=1
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the camera was asked"
    sleep 0.1
done
((asked)) || fail "the camera was never asked"
before=$(grep -c '^http ' "$record")

start=$(date +%s%N)
xdotool mousemove --window "$id" $((WIDTH - 138 + 37)) $((232 * 13 / 8 + 11)) click 1
ended=0
for _ in $(seq 1 400); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        ended=1
        break
    fi
    sleep 0.05
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
((ended)) || fail "the program still ran 20 s after Close was clicked"
wait "$program_pid" 2>/dev/null
program_pid=""
echo "the program ended ${elapsed_ms} ms after Close was clicked"
# The camera's answer would take minutes and the exchange's deadline ten seconds; a program
# that waited for either is far beyond this bound.
((elapsed_ms < 5000)) || fail "the program took ${elapsed_ms} ms to end after Close"

# Anything sent at the close would be recorded within moments.
sleep 1
after=$(grep -c '^http ' "$record")
((after == before)) || fail "the camera got $((after - before)) question(s) after Close"
grep '^http ' "$record" | grep -q "$auth_right" || fail "the question did not carry the password"
if grep '^http ' "$record" | grep -q "$auth_empty"; then
    fail "a question went out with an empty password"
fi
echo "PASS: $before question(s) before Close, none after"
exit 0
