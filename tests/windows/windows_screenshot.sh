#!/usr/bin/env bash
# The real nalder-tarvex.exe under Wine on an X server of its own: its window comes up with the
# template's controls, is photographed (PNG) and closed with its Close button
# (WindowShot.cpp). It runs in a network namespace of its own, so that closing, which refreshes
# the neighbour table of its interfaces, never touches the machine's.
#   windows_screenshot.sh SHOT_EXE PROGRAM OUTPUT.png
# Skipped (exit 77; a failure under CI) without unshare, Xvfb, wine or ImageMagick's convert.
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"
shot=${1:?usage: windows_screenshot.sh SHOT_EXE PROGRAM OUTPUT.png}
program=${2:?}
output=${3:?}
for tool in unshare convert; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
unshare -n true 2>/dev/null || skip "cannot start the program in a network namespace of its own"
mkdir -p "$(dirname "$output")"
rm -f "$output" "$output.bmp"
# Wine's server of the prefix runs inside the namespace for this run (with_display.sh).
wineserver -k >/dev/null 2>&1 || true
unshare -n bash "$src/tests/windows/with_display.sh" "$shot" "$program" "$output.bmp"
rc=$?
if ((rc == 0)); then
    convert "$output.bmp" "$output" && rm -f "$output.bmp" || { echo "FAIL: no PNG made"; exit 1; }
    echo "screenshot: $output"
fi
exit $rc
