#!/bin/sh
# Starts the real program on a real X server, photographs its window and closes it with its
# Close button. Usage: screenshot.sh PROGRAM OUTPUT.png
# Skipped (exit 77; a failure under CI) when the X tools are missing or the network cannot be isolated: the
# program flushes the ARP cache of its interfaces when it closes, so it runs in a network
# namespace of its own and never touches the machine's tables.
set -u
. "${NT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/support/skip.sh"
program=$1
output=$2

for tool in Xvfb import xdotool unshare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        skip "$tool is not installed"
    fi
done
if ! unshare -n true 2>/dev/null; then
    skip "cannot start the program in a network namespace of its own (unshare -n)"
fi

mkdir -p "$(dirname "$output")"
rm -f "$output"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset QT_QPA_PLATFORM

inner=$(mktemp)
cat >"$inner" <<'INNER'
#!/bin/sh
set -u
program=$1
output=$2
work=$3
# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
tries=0
while [ ! -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
DISPLAY=:$(tr -dc '0-9' <"$work/display")
export DISPLAY
unset XAUTHORITY
"$program" &
pid=$!
id=""
tries=0
while [ -z "$id" ] && [ $tries -lt 100 ]; do
    id=$(xdotool search --onlyvisible --name "^Nalder Tarvex$" 2>/dev/null | head -n 1)
    [ -z "$id" ] && sleep 0.1
    tries=$((tries + 1))
done
if [ -z "$id" ]; then
    echo "FAIL: the window did not appear on $DISPLAY"
    cat "$work/xvfb.log"
    kill "$pid" 2>/dev/null
    exit 1
fi
sleep 1
import -window "$id" "$output"
status=$?
# The Close button (815, 377 and 75 x 23 at the layout's size).
eval "$(xdotool getwindowgeometry --shell "$id")"
echo "window $WIDTH x $HEIGHT at $X,$Y on a 1280 x 1024 screen"
xdotool mousemove --window "$id" $((WIDTH - 138 + 37)) 388 click 1
tries=0
while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the Close button did not end the program"
    kill "$pid"
    exit 1
fi
wait "$pid"
exit $status
INNER
unshare -n sh "$inner" "$program" "$output" "$runtime"
status=$?
rm -rf "$runtime" "$inner"
if [ $status -eq 0 ] && [ -s "$output" ]; then
    echo "screenshot: $output"
fi
exit $status
