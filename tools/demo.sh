#!/usr/bin/env bash
# The demo: the program finding a LAN of simulated cameras.
#
#   tools/demo.sh [--build DIR] [--out DIR] [--headless] [--lang en|ja] [--name LAN]
#                 [--program PATH] [--user USER] [--conf CAMERAS.CONF] [--cli PATH]
#
# Brings up a test LAN (tools/testlan.sh) with the cameras of tools/demo-cameras.conf, prints
# the cameras' admin password and starts the program inside the LAN's PC namespace:
# - on the user's display ($DISPLAY, a local display): the window opens and the demo waits
#   until it is closed;
# - without a display, or with --headless: on a private Xvfb server the demo types the
#   password, clicks Search, waits for the search to end, clicks the first line, presses
#   Ctrl+C, reads the clipboard, saves the window as OUT/demo-window.png and the copied list as
#   OUT/cameras.csv, prints both paths and the list, and closes the window with its Close
#   button. Every input is a real X input event (xdotool through XTEST).
# The LAN is taken down when the program ends, also on errors and interruptions.
#
# One camera (the "#@wrong-neighbour" line of the camera file) is shown with "-": when the
# program has asked it for its details, the demo points the PC's neighbour entry for the
# camera's address at another MAC address before the program checks the table. That camera
# answers slowly (fault=slow), so the change is in place well before the check.
#
# --conf takes another camera file. --cli (headless only) also runs that command-line tool on
# the same LAN once the window has closed: `search --details --format csv` and `--format json`
# with the password on its standard input, saved as OUT/cli.csv and OUT/cli.json.
#
# --program runs another build of the program (the installed one: /usr/bin/nalder-tarvex or
# /usr/local/bin/nalder-tarvex), --user runs it as that user instead of root: with the
# installed program's file capabilities the search works all the same.
#
# Needs root (network namespaces) and, headless, Xvfb, xdotool, xclip and ImageMagick's import.
# Defaults: --build <repo>/build, --out <build>/demo, --lang from $LANG (English when unset),
# --name ntdemo, --user root.
# Exit status: 0 when the program ran (headless: when the list was copied).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=$root/build
out=""
headless=0
lang_opt=""
name=ntdemo
program=""
run_user=""
conf=$here/demo-cameras.conf
cli=""
password=demo

die() {
    echo "demo: $*" >&2
    exit 1
}

usage() {
    sed -n '2,5p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit "${1:-0}"
}

while (($#)); do
    case $1 in
        --build) build=${2:?--build needs a folder}; shift ;;
        --out) out=${2:?--out needs a folder}; shift ;;
        --headless) headless=1 ;;
        --lang) lang_opt=${2:?--lang needs en or ja}; shift ;;
        --name) name=${2:?--name needs a LAN name}; shift ;;
        --program) program=${2:?--program needs a path}; shift ;;
        --user) run_user=${2:?--user needs a user name}; shift ;;
        --conf) conf=${2:?--conf needs a camera file}; shift ;;
        --cli) cli=${2:?--cli needs a path}; shift ;;
        -h | --help) usage 0 ;;
        *) echo "demo: unknown option $1" >&2; usage 2 ;;
    esac
    shift
done

build=$(cd "$build" 2>/dev/null && pwd) || die "no build folder (build first: make build)"
[[ -z "$program" ]] && program=$build/app/nalder-tarvex
sim=$build/tools/camera-sim
[[ -z "$out" ]] && out=$build/demo
[[ -x "$program" ]] || die "$program is missing (build first: make build)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[[ -x "$sim" ]] || die "$sim is missing (build first: make build)"
[[ $EUID -eq 0 ]] || die "run as root: the test LAN is made of network namespaces (sudo make demo)"
[[ "$name" =~ ^[A-Za-z0-9_.-]{1,20}$ ]] || die "bad LAN name: $name"

# Language: the user's, English when nothing is set; --lang picks one.
case $lang_opt in
    "") if [[ -z "${LC_ALL:-}${LANG:-}" || "${LC_ALL:-${LANG:-}}" =~ ^(C|POSIX)$ ]]; then
            export LANG=en_US.UTF-8
        fi ;;
    en) export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 ;;
    ja) export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 ;;
    *) die "--lang takes en or ja" ;;
esac

# A display the PC namespace can reach: only a local (unix socket) one, since the namespace
# has no route to a TCP display.
if ((!headless)); then
    if [[ -z "${DISPLAY:-}" ]]; then
        echo "demo: no display (DISPLAY is not set): running headless on Xvfb"
        headless=1
    elif ! [[ "$DISPLAY" =~ ^(unix)?:[0-9]+(\.[0-9]+)?$ ]]; then
        echo "demo: DISPLAY=$DISPLAY is a network display the camera LAN's namespace cannot" \
            "reach: running headless on Xvfb"
        headless=1
    fi
fi
if ((headless)); then
    for tool in Xvfb xdotool xclip import; do
        command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps installs it)"
    done
fi

# The camera marked "#@wrong-neighbour ip=A lladdr=M" in the camera file.
wrong_ip="" wrong_mac=""
if line=$(grep -m1 '^#@wrong-neighbour ' "$conf"); then
    for kv in $line; do
        case $kv in
            ip=*) wrong_ip=${kv#ip=} ;;
            lladdr=*) wrong_mac=${kv#lladdr=} ;;
        esac
    done
fi
camera_count=$(grep -cE '^[[:space:]]*model=' "$conf")

work=$(mktemp -d /tmp/nt-demo.XXXXXX)
chmod 700 "$work"
program_pid="" xvfb_pid="" watch_pid="" lan_up=0

stop_pid() {  # pid: TERM, then KILL after two seconds
    local pid=$1
    [[ -n "$pid" ]] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# shellcheck disable=SC2317  # called through the EXIT trap
cleanup() {
    local rc=$?
    trap - EXIT INT TERM HUP
    stop_pid "$watch_pid"
    stop_pid "$program_pid"
    stop_pid "$xvfb_pid"
    if ((lan_up)); then
        "$here/testlan.sh" down "$name" || true
        echo "demo: camera LAN $name removed"
    fi
    rm -rf "$work"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- the camera LAN --------------------------------------------------------------------------
if ip netns list | grep -qE "^($name-pc|$name-cam|$name-up)( |$)"; then
    echo "demo: removing the camera LAN $name left over from an earlier run"
    "$here/testlan.sh" down "$name"
fi
lan_up=1
# A laptop-shaped PC (uplink with the default route, a container bridge) with two camera
# segments.
"$here/testlan.sh" up "$name" "$conf" --sim "$sim" --two-nics
state=/tmp/nt-lan-$name

# Each time the program asks the marked camera for its DHCP state (its last detail query), the
# PC's neighbour entry for the camera's address is pointed at another MAC address. The camera
# answers after a delay, so the program's table check comes after the change.
if [[ -n "$wrong_ip" && -n "$wrong_mac" ]]; then
    (
        pattern="^http cam=[0-9]+ if=[^ ]+ ip=${wrong_ip//./\\.} .*data=GET [^ ]*dhcp\\.status"
        done_count=0
        while :; do
            n=$(grep -cE "$pattern" "$state/record.log" 2>/dev/null || true)
            if ((${n:-0} > done_count)); then
                ip -n "$name-pc" neigh replace "$wrong_ip" lladdr "$wrong_mac" dev pc0 nud permanent
                done_count=$n
            fi
            sleep 0.1
        done
    ) &
    watch_pid=$!
fi

echo
echo "=================================================================="
echo " $camera_count simulated cameras on the LAN $name (10.77.0.0/24)"
echo " admin password of the cameras:  $password"
echo " (one camera has another password; one sits behind a wrong"
echo "  neighbour entry and shows \"-\")"
echo "=================================================================="
echo

# The program's private runtime folder, and the command that starts it in the PC namespace.
runtime=$work/runtime
mkdir -m 700 "$runtime"
runner=(ip netns exec "$name-pc")
if [[ -n "$run_user" ]]; then
    command -v setpriv >/dev/null || die "setpriv is missing (util-linux)"
    run_group=$(id -g "$run_user" 2>/dev/null) || die "no user $run_user"
    chmod 711 "$work"
    chown "$run_user" "$runtime"
    runner+=(setpriv --reuid="$run_user" --regid="$run_group" --init-groups --)
    echo "demo: the program runs as $run_user with the rights of its file:" \
        "$(getcap "$program" 2>/dev/null | cut -d' ' -f2- || true)"
fi

# --- on the user's display -------------------------------------------------------------------
if ((!headless)); then
    xauth=${XAUTHORITY:-}
    if [[ -z "$xauth" && -n "${SUDO_USER:-}" ]]; then
        home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
        [[ -r "$home/.Xauthority" ]] && xauth=$home/.Xauthority
    fi
    echo "demo: opening the program on $DISPLAY; type the password, press Search."
    echo "demo: the camera LAN is removed when the window closes."
    env_args=(DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LANG="$LANG")
    [[ -n "${LC_ALL:-}" ]] && env_args+=(LC_ALL="$LC_ALL")
    [[ -n "$xauth" ]] && env_args+=(XAUTHORITY="$xauth")
    "${runner[@]}" env -u QT_QPA_PLATFORM "${env_args[@]}" "$program" &
    program_pid=$!
    rc=0
    wait "$program_pid" || rc=$?
    program_pid=""
    exit "$rc"
fi

# --- headless: Xvfb, real input events, screenshot and CSV -----------------------------------
mkdir -p "$out"
out=$(cd "$out" && pwd)
png=$out/demo-window.png
csv=$out/cameras.csv
rm -f "$png" "$csv"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "Xvfb did not start"; }
    sleep 0.1
done
[[ -s "$work/display" ]] || die "Xvfb did not start"
DISPLAY=:$(tr -dc '0-9' <"$work/display")
export DISPLAY
export XDG_RUNTIME_DIR=$runtime
unset XAUTHORITY QT_QPA_PLATFORM
echo "demo: no display of the user's: the program runs on the Xvfb server $DISPLAY"

"${runner[@]}" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Nalder Tarvex$' | head -n 1) || true
[[ -n "$id" ]] || { cat "$work/program.log" >&2; die "the program's window did not appear"; }
sleep 0.5

# Positions in the window's client area: the template's dialog units at 6 x 13 pixels per
# 4 x 8 units, the right-hand column following the right edge (its left edges are
# width - 185 for Search, width - 162 for the password edit, width - 138 for Close).
eval "$(xdotool getwindowgeometry --shell "$id")"
click() {  # x y: a real click at that point of the window
    xdotool mousemove --window "$id" "$1" "$2" click 1
    sleep 0.2
}
click $((WIDTH - 162 + 46)) $((47 * 13 / 8 + 11))  # the password edit
xdotool type --delay 40 "$password"
sleep 0.2
click $((WIDTH - 185 + 31)) $((17 * 13 / 8 + 11))  # Search
echo "demo: password typed, Search clicked; waiting for the search to end"

# The list is disabled while the search runs, so Ctrl+C on it copies only after the end. A
# click into the list's lines gives it the focus, Home selects its first line.
list_y=$((18 * 13 / 8 + 40))  # below the list's header line, on one of the first lines
# The search ends with one box naming the cameras whose details could not be read (the camera
# with another password among them): it is closed with Enter, as a user would after reading it.
close_boxes() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Nalder Tarvex$' 2>/dev/null); do
        [[ "$w" == "$id" ]] && continue
        xdotool windowfocus --sync "$w" 2>/dev/null || true
        xdotool key --window "$w" Return 2>/dev/null || true
        echo "demo: the search's box named the cameras whose details could not be read; closed"
        sleep 0.3
    done
}
copied=0
for _ in $(seq 1 40); do
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; die "the program ended"; }
    close_boxes
    click 120 "$list_y"
    xdotool key Home ctrl+c
    sleep 0.3
    if xclip -o -selection clipboard >"$work/clip.csv" 2>/dev/null &&
        (($(grep -c $'\r$' "$work/clip.csv") >= camera_count + 1)); then
        copied=1
        break
    fi
done
((copied)) || { cat "$work/clip.csv" >&2 2>/dev/null || true; die "the search did not end with $camera_count cameras in the list"; }
cp "$work/clip.csv" "$csv"
sleep 0.5
import -window "$id" "$png"

echo
echo "demo: screenshot of the window: $png"
echo "demo: the list as Ctrl+C copies it: $csv"
echo
tr -d '\r' <"$csv"
echo

click $((WIDTH - 138 + 37)) $((232 * 13 / 8 + 11))  # Close
for _ in $(seq 1 50); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    echo "demo: the window did not close on its Close button; ending the program" >&2
    stop_pid "$program_pid"
fi
wait "$program_pid" 2>/dev/null || true
program_pid=""

# The command-line tool on the same cameras, the password on its standard input.
if [[ -n "$cli" ]]; then
    for format in csv json; do
        # Status 1 with a list: a camera's details could not be read (one answers with another
        # password); the list is printed all the same.
        rc=0
        printf '%s\n' "$password" |
            "${runner[@]}" env LANG="$LANG" "$cli" search --details --format "$format" \
                --password-stdin >"$out/cli.$format" 2>"$out/cli-$format.log" || rc=$?
        if ((rc > 1)) || [[ ! -s "$out/cli.$format" ]]; then
            die "the command-line tool failed: $(cat "$out/cli-$format.log")"
        fi
    done
    echo "demo: the command-line tool's list: $out/cli.csv and $out/cli.json"
fi
exit 0
