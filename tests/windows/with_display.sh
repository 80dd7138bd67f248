#!/usr/bin/env bash
# Runs a Windows program under Wine on an X server of its own (Xvfb), with Wine's server of the
# prefix started for it and stopped after it, so that the windows of one run never meet a
# display another run has closed. The X server has no window manager: the prefix is set to show
# every window inside a desktop window of Wine's own (1280 x 1024), where Wine draws the frames,
# captions and menus as Windows does and a window closes without waiting for a manager.
#
# A run fails when its program dies. Wine's crash handler (winedbg) runs without its dialog,
# which nobody would answer on this X server and which kept the crashed process waiting: it
# writes its report (the crashed process, marked "(D)" among the processes, and its backtrace)
# and the crashed process ends, with its exception code's low byte or, as the handler ends it,
# with 0: the log tells a crash, not the code. The run fails when the program ends with any
# code but 0 or when any Wine process of the run (the program, a child of it, Wine's own desktop
# or services) has an unhandled exception. with_display_test.sh checks this harness.
#   with_display.sh PROGRAM [ARGS...]      (WINEPREFIX from the environment)
# Skipped (exit 77; a failure under CI) without Xvfb or wine; a program that ends with 77 fails.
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
# Wine's menu builder, which every start of the server runs in the background, writes the
# prefix's menus and file types into the user's desktop (~/.local/share, ~/.config/menus): not
# started, so that a run neither changes the PC nor has a helper of its own racing its end.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
wineserver -k >/dev/null 2>&1 || true
# The standard error of the processes Wine starts with its server (its desktop, its services) is
# that of the first command run here: kept, to be read for their crashes.
winelog=$work/wine.log
fresh=true
[[ -f "$WINEPREFIX/system.reg" ]] && fresh=false
set_keys() {
    # The crash handler's report, without its dialog; Wine's line "wine: Unhandled ..." first.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f
} >>"$winelog" 2>&1
set_keys
# A prefix made by the commands above started its desktop before the keys were there: without
# Wine's desktop window every window is the X server's own, with no manager to withdraw it, and
# Wine waits two seconds for that at every window it hides. The prefix's server ends here
# (bounded: a server that stays is reported by the program's slow run, not waited for) and
# starts again with the keys, its processes' standard error in the log again, not in the pipe
# the program writes to (which they would hold open).
if $fresh; then
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    set_keys
fi
# The caption buttons are drawn in Wine's Marlett font, which Wine finds in the prefix's fonts.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/marlett.ttf; do
    [[ -f "$font" && -d "$fonts" && ! -f "$fonts/${font##*/}" ]] && cp "$font" "$fonts/"
done
wine "$@" 2>&1 | tee "$work/program.log"
rc=${PIPESTATUS[0]}
failed=false
if crashes=$(grep -h -E '^wine: Unhandled|starting debugger' "$work/program.log" "$winelog" 2>/dev/null); then
    echo "FAIL: a Wine process crashed during the run of $1:"
    echo "$crashes"
    grep -h -E '^[0-9a-f]{8} \(D\) ' "$work/program.log" "$winelog" 2>/dev/null |
        sed 's/^[0-9a-f]* (D) /the process that crashed: /'
    failed=true
fi
if ((rc != 0)); then
    echo "FAIL: $1 ended with exit code $rc"
    failed=true
fi
if $failed; then
    ((rc != 0 && rc != 77)) && exit "$rc"
    exit 1
fi
exit 0
