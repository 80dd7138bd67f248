#!/usr/bin/env bash
# Runs a Windows program under Wine on an X server of its own (Xvfb), with Wine's server of the
# prefix started for it and stopped after it, so that the windows of one run never meet a
# display another run has closed. The X server has no window manager: the prefix is set to show
# every window inside a desktop window of Wine's own (1280 x 1024), where Wine draws the frames,
# captions and menus as Windows does and a window closes without waiting for a manager.
#   with_display.sh PROGRAM [ARGS...]      (WINEPREFIX from the environment)
# Skipped (exit 77; a failure under CI) without Xvfb or wine.
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"
for tool in Xvfb wine wineserver; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
work=$(mktemp -d /tmp/nt-display.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
unset XAUTHORITY
wineserver -k >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
# The caption buttons are drawn in Wine's Marlett font, which Wine finds in the prefix's fonts.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/marlett.ttf; do
    [[ -f "$font" && -d "$fonts" && ! -f "$fonts/${font##*/}" ]] && cp "$font" "$fonts/"
done
wine "$@"
