#!/usr/bin/env bash
# The Windows tool under Wine, end to end, on the laptop-shaped test LAN of simulated cameras on
# two segments (tests/e2e/cli-cameras.conf): `nalder-tarvex-cli.exe search --details --format
# json` finds every camera with its details, and its list equals the Linux tool's of the same
# LAN apart from the interface names. The CSV is byte for byte the Linux tool's.
#
# Wine's IP Helper stubs two neighbour calls: CreateIpNetEntry answers success and writes
# nothing, FlushIpNetTable answers ERROR_NOT_SUPPORTED (a real Windows does both). The tool
# cannot show their effect here, so the test checks, in Wine's own log of its stubs, that the
# tool made both calls, and flushed each camera interface by its index.
#
#   windows_cli_e2e_test.sh WINDOWS_CLI LINUX_CLI CAMERA_SIM WINEPREFIX
# Skipped (exit 77; a failure under CI) without root, wine or python3.
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"

wincli=${1:?usage: windows_cli_e2e_test.sh WINDOWS_CLI LINUX_CLI CAMERA_SIM WINEPREFIX}
linuxcli=${2:?}
sim=${3:?}
prefix=${4:?}
conf=$src/tests/e2e/cli-cameras.conf
password=demo

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in wine wineserver python3; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
for file in "$wincli" "$linuxcli" "$sim"; do
    [[ -x "$file" || -f "$file" ]] || skip "$file is not built (make windows, and the Linux build)"
done

name=ntwin$$
work=$(mktemp -d /tmp/nt-win-test.XXXXXX)
chmod 700 "$work"
export WINEPREFIX=$prefix
# Wine's services (its IP Helper among them) run in the wineserver's processes: a server of this
# prefix started outside the LAN would show the host's interfaces. The server is started inside
# the PC namespace for this test and stopped with it.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
cleanup() {
    stop_wine
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
stop_wine

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

printf '%s\n' "$password" >"$work/stdin"
bash "$src/tools/testlan.sh" up "$name" "$conf" --sim "$sim" --two-nics \
    >"$work/lan.log" 2>&1 || { cat "$work/lan.log"; echo "FAIL: the test LAN did not come up"; exit 1; }

# in_pc LABEL COMMAND...: in the PC namespace in English; stdout, stderr, exit code kept.
in_pc() {
    local label=$1
    shift
    ip netns exec "$name-pc" env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$@" \
        <"$work/stdin" >"$work/$label.out" 2>"$work/$label.err"
    rc=$?
}

# One camera of the LAN has another password: both tools list every camera, name that one on
# stderr as not read, and end with 1.
one_camera_not_read() {
    local label=$1
    ((rc == 1)) || fail "the $label tool ended with $rc: $(cat "$work/$label.err")"
    grep -q 'TR-T58  10.77.0.16  The details could not be read' "$work/$label.err" ||
        fail "the $label tool did not name the camera it could not read: $(cat "$work/$label.err")"
    (($(grep -c 'The details could not be read' "$work/$label.err") == 1)) ||
        fail "the $label tool named more cameras as not read: $(cat "$work/$label.err")"
}

in_pc linux "$linuxcli" search --details --format json --password-stdin
one_camera_not_read linux

start=$(date +%s.%N)
in_pc windows env WINEDEBUG=-all,fixme+iphlpapi WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe,winemenubuilder.exe= \
    wine "$wincli" search --details --format json --password-stdin
end=$(date +%s.%N)
one_camera_not_read windows
echo "the Windows tool's search under Wine took $(python3 -c "print(round($end - $start, 1))") s (Wine's start included)"

python3 - "$conf" "$work/linux.out" "$work/windows.out" <<'PY' || fail "the Windows tool's list differs"
import json, sys

cameras = [l for l in open(sys.argv[1], encoding="utf-8") if l.strip() and not l.startswith("#")]
linux = json.load(open(sys.argv[2], encoding="utf-8"))
windows = json.load(open(sys.argv[3], encoding="utf-8"))
problems = []
if len(linux) != len(cameras):
    problems.append("the Linux tool found %d of %d cameras" % (len(linux), len(cameras)))
if len(windows) != len(cameras):
    problems.append("the Windows tool found %d of %d cameras" % (len(windows), len(cameras)))

def without_interface(entries):
    out = {}
    for entry in entries:
        if not entry.get("interface"):
            problems.append("%s has no interface" % entry.get("ip"))
        out[entry.get("mac")] = {k: v for k, v in entry.items() if k != "interface"}
    return out

l, w = without_interface(linux), without_interface(windows)
for mac in sorted(set(l) | set(w)):
    if l.get(mac) != w.get(mac):
        problems.append("%s: Linux %r, Windows %r" % (mac, l.get(mac), w.get(mac)))
# Details were asked: the cameras with the right password have their version or revisions.
if not any(e.get("version") or e.get("revisions") for e in windows):
    problems.append("no camera has its details")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

# The calls Wine stubs were made: a flush of each camera interface the search took, and the
# static entry before a camera's questions. Wine names the flushed interface by its index, the
# kernel's index of that interface in the PC namespace, as "(dwIfIndex 0x0000001a)".
grep -q 'FlushIpNetTable' "$work/windows.err" ||
    fail "no FlushIpNetTable call in Wine's log: $(head -c 2000 "$work/windows.err")"
for nic in pc0 pc1; do
    index=$(ip netns exec "$name-pc" cat "/sys/class/net/$nic/ifindex") ||
        { fail "no index of $nic in the PC namespace"; continue; }
    flush=$(printf 'FlushIpNetTable (dwIfIndex 0x%08x)' "$index")
    grep -qF "$flush" "$work/windows.err" ||
        fail "no flush of $nic (index $index) in Wine's log: $(grep 'FlushIpNetTable' "$work/windows.err")"
done
grep -q 'CreateIpNetEntry' "$work/windows.err" ||
    fail "no CreateIpNetEntry call in Wine's log: $(head -c 2000 "$work/windows.err")"

# The CSV is bytes: the same lines, the same "\r\n", as the Linux tool writes them (both are
# the window's copy). The cameras of two segments may come in another order.
: >"$work/stdin"
in_pc linuxcsv "$linuxcli" search --format csv
in_pc windowscsv env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe,winemenubuilder.exe= wine "$wincli" search --format csv
python3 - "$work/linuxcsv.out" "$work/windowscsv.out" <<'PY' || fail "the Windows tool's CSV differs"
import sys
linux = open(sys.argv[1], "rb").read()
windows = open(sys.argv[2], "rb").read()
def rows(data):
    lines = data.split(b"\r\n")
    # Numbering aside (column 1), the rows as a set.
    return lines[0], sorted(l.split(b",", 1)[-1] for l in lines[1:] if l)
if b"\r\r\n" in windows or not windows.endswith(b"\r\n"):
    print("line ends: %r" % windows[-40:])
    sys.exit(1)
if rows(linux) != rows(windows):
    print("Linux %r\nWindows %r" % (linux, windows))
    sys.exit(1)
PY

if ((failures > 0)); then
    echo "$failures failure(s)"
    echo "--- Windows tool's stderr"
    head -c 4000 "$work/windows.err"
    exit 1
fi
echo "PASS"
