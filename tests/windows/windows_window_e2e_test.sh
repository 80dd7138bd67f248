#!/usr/bin/env bash
# The Windows window under Wine, end to end, on the laptop-shaped test LAN of simulated cameras
# on two segments (tests/e2e/cli-cameras.conf), on an X server of its own inside the PC's
# namespace: a search with the password lists every camera with its details, its Ctrl+C copy
# equals the Linux copies of the same LAN (the Linux tool's CSV, and the Qt window's own Ctrl+C
# copy on Xvfb through tools/demo.sh), a column click sorts, a setting moves a camera, and
# Cancel and Close end a search early, Close with no thread left waiting (WindowLan_test.cpp).
#
# The window after its search is photographed into SHOT_PNG (the README's picture).
#
#   windows_window_e2e_test.sh WINDOW_LAN_TEST LINUX_CLI CAMERA_SIM WINEPREFIX SHOT_PNG
# Skipped (exit 77; a failure under CI) without root, wine, Xvfb, python3 or the Qt window's
# test tools (xdotool, xclip, ImageMagick's import).
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"

test_exe=${1:?usage: windows_window_e2e_test.sh WINDOW_LAN_TEST LINUX_CLI CAMERA_SIM WINEPREFIX}
linuxcli=${2:?}
sim=${3:?}
prefix=${4:?}
shot=${5:?}
conf=$src/tests/e2e/cli-cameras.conf

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in wine wineserver python3 Xvfb xdotool xclip import; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
for file in "$test_exe" "$linuxcli" "$sim"; do
    [[ -f "$file" ]] || skip "$file is not built (make windows, and the Linux build)"
done

name=ntwwin$$
work=$(mktemp -d /tmp/nt-winwin-test.XXXXXX)
chmod 700 "$work"
export WINEPREFIX=$prefix
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
wineserver -k >/dev/null 2>&1 || true

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

bash "$src/tools/testlan.sh" up "$name" "$conf" --sim "$sim" --two-nics \
    >"$work/lan.log" 2>&1 || { cat "$work/lan.log"; echo "FAIL: the test LAN did not come up"; exit 1; }
cameras=$(grep -cv '^\s*\(#\|$\)' "$conf")

# The Linux copy of the same LAN first, before the window's setting moves a camera.
printf 'demo\n' | ip netns exec "$name-pc" env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
    "$linuxcli" search --details --format csv --password-stdin >"$work/linux.csv" 2>"$work/linux.err"

start=$(date +%s)
# Bounded, so that a window that hangs is reported with its log rather than killed unseen.
timeout -k 10 420 ip netns exec "$name-pc" env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 WINEPREFIX="$prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= NT_SOURCE_DIR="$src" \
    NT_EXPECT_CAMERAS="$cameras" NT_WINDOW_CSV="$work/window.csv" NT_WINDOW_SHOT="$work/shot.bmp" \
    bash "$src/tests/windows/with_display.sh" "$test_exe" >"$work/window.log" 2>&1
rc=$?
echo "the window's tests under Wine took $(($(date +%s) - start)) s (Wine's start included)"
((rc == 124 || rc == 137)) && fail "the window's tests did not end within 420 s"
((rc == 0)) || fail "the window's tests on the LAN failed ($rc): $(grep -E 'FAIL:|Unhandled|Failure|FAILED|Which|box:|Expected|actual' "$work/window.log" | head -40)"

wineserver -k >/dev/null 2>&1 || true
bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
# The Qt window's copy of the same cameras, on a LAN of its own made from the same file: its
# search, its Ctrl+C and its clipboard, as a person would use them.
linuxbuild=$(cd "$(dirname "$linuxcli")/.." && pwd)
"$src/tools/demo.sh" --headless --lang en --build "$linuxbuild" --out "$work/qt" --name "${name}q" \
    --conf "$conf" >"$work/qt.log" 2>&1 || fail "the Qt window did not copy its list: $(tail -20 "$work/qt.log")"

python3 - "$work/linux.csv" "$work/window.csv" "$cameras" "$work/qt/cameras.csv" <<'PY' || fail "the window's copy differs from the Linux copies"
import sys
linux = open(sys.argv[1], "rb").read()
try:
    window = open(sys.argv[2], "rb").read()
    qt = open(sys.argv[4], "rb").read()
except OSError as e:
    print("a window copied nothing: %s" % e)
    sys.exit(1)
def rows(data):
    lines = data.split(b"\r\n")
    # Numbering aside (column 1), the rows as a set: the cameras of two segments may come in
    # another order.
    return lines[0], sorted(l.split(b",", 1)[-1] for l in lines[1:] if l)
problems = []
if b"\r\r\n" in window or not window.endswith(b"\r\n"):
    problems.append("line ends: %r" % window[-40:])
if len(rows(window)[1]) != int(sys.argv[3]):
    problems.append("the window copied %d cameras of %s" % (len(rows(window)[1]), sys.argv[3]))
if rows(linux) != rows(window):
    problems.append("Linux tool %r\nWindow %r" % (linux, window))
if rows(qt) != rows(window):
    problems.append("Qt window %r\nWindow %r" % (qt, window))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

if command -v convert >/dev/null 2>&1 && [[ -s "$work/shot.bmp" ]]; then
    mkdir -p "$(dirname "$shot")"
    convert "$work/shot.bmp" "$shot" && echo "screenshot: $shot"
fi

if ((failures > 0)); then
    echo "$failures failure(s)"
    echo "--- the window's tests"
    tail -c 6000 "$work/window.log"
    exit 1
fi
echo "PASS"
