#!/usr/bin/env bash
# The real window as a screen reader meets it: the program on an X server of its own with the
# desktop's accessibility bus (a D-Bus session and at-spi2-core's bus launcher), on a test LAN
# of simulated cameras (tests/app/accessibility-cameras.conf), read and driven through AT-SPI
# by tests/app/accessibility_check.py with real key presses (xdotool through XTEST).
#
#   accessibility_test.sh PROGRAM CAMERA-SIM
# Skipped (exit 77; a failure under CI) without root or the tools.
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"

program=${1:?usage: accessibility_test.sh PROGRAM CAMERA-SIM}
sim=${2:?usage: accessibility_test.sh PROGRAM CAMERA-SIM}
launcher=/usr/libexec/at-spi-bus-launcher

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in Xvfb xdotool xclip dbus-daemon ip; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[[ -x $launcher ]] || skip "at-spi2-core's bus launcher ($launcher) is not installed"
# pyatspi is Debian's (python3-pyatspi): the system's Python, whatever python3 is first on PATH.
python=""
for candidate in /usr/bin/python3 "$(command -v python3 || true)"; do
    if [[ -n $candidate ]] && "$candidate" -c 'import pyatspi' 2>/dev/null; then
        python=$candidate
        break
    fi
done
[[ -n $python ]] || skip "python3-pyatspi is not installed"

name=nta11y$$
work=$(mktemp -d /tmp/nt-a11y-test.XXXXXX)
chmod 755 "$work"
cleanup() {
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

bash "$src/tools/testlan.sh" up "$name" "$src/tests/app/accessibility-cameras.conf" --sim "$sim" \
    >"$work/lan.log" 2>&1 || { cat "$work/lan.log"; echo "FAIL: the test LAN did not come up"; exit 1; }

# Everything of the desktop runs in the PC namespace: abstract sockets (X, D-Bus) are seen only
# inside the namespace they were made in.
cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
work=$1 program=$2 python=$3 launcher=$4 checker=$5 conf=$6
pids=()
stop() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
unset XAUTHORITY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-pid=4 \
    4>"$work/dbus.pid" >"$work/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -S $work/session-bus ]] && break; sleep 0.1; done
[[ -S $work/session-bus ]] || { echo "FAIL: the D-Bus session did not start"; cat "$work/dbus.log"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session-bus
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
# The desktop's switch that asks every program for its accessibility tree.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
# The camera's page goes to a browser that only writes down its address.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/browser.log"\n' "$work" >"$work/browser"
chmod +x "$work/browser"
export DEFAULT_BROWSER=$work/browser
unset QT_QPA_PLATFORM
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
"$python" "$checker" --conf "$conf" --work "$work" --pid "$program_pid"
rc=$?
if ((rc != 0)); then
    echo "--- program output"
    cat "$work/program.log"
fi
exit $rc
INNER

ip netns exec "$name-pc" bash "$work/inner.sh" "$work" "$program" "$python" "$launcher" \
    "$src/tests/app/accessibility_check.py" "$src/tests/app/accessibility-cameras.conf"
