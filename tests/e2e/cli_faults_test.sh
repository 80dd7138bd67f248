#!/usr/bin/env bash
# The command-line tool when something gets in its way, on a test LAN of two camera segments:
#   - another program holds UDP port 80 on the first segment's address: the tool names the
#     address and the reason on stderr, still lists the cameras of the other segment, and exits 1;
#   - SIGTERM while the search asks a camera (a camera that trickles its answers): the tool ends
#     at once with the signal's status and leaves no static neighbour entry behind;
#   - SIGKILL while the search asks a camera: the static neighbour entries stay behind, and the
#     next search, kept to the other interface, takes them back before it searches;
#   - Ctrl+C at a setting's question (the tool on a terminal of its own): the question ends as a
#     no, nothing is written, the tool ends with the signal's status and takes back the static
#     neighbour entry it wrote for the camera before asking;
#   - SIGTERM after the first of a setting's five writes (a camera that answers each after a
#     pause): all five writes reach the camera, the tool says why it waited, then ends with the
#     signal's status;
#   - one signal of each other kind whose default ends the tool (the keyboard's SIGQUIT, a user's
#     SIGUSR1, a timer's SIGALRM, a limit's SIGXCPU, a real-time signal) after the first write:
#     held as SIGTERM is, all five writes reach the camera, then the tool ends of the signal;
#   - standard error a pipe whose reader goes after the first of a setting's writes: the tool
#     goes on (no SIGPIPE ends it), all five writes reach the camera, and it ends with status 0.
#
#   cli_faults_test.sh CLI
# Skipped (exit 77; a failure under CI) without root or python3.
set -uo pipefail
. "${NT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/support/skip.sh"

cli=${1:?usage: cli_faults_test.sh CLI}
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
bin=${NT_BINARY_DIR:?NT_BINARY_DIR is not set (run through ctest)}
password=demo

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

name=ntflt$$
work=$(mktemp -d /tmp/nt-faults-test.XXXXXX)
chmod 700 "$work"
holder_pid="" cli_pid="" reader_pid=""
cleanup() {
    [[ -n "$holder_pid" ]] && kill -KILL "$holder_pid" 2>/dev/null
    [[ -n "$reader_pid" ]] && kill -KILL "$reader_pid" 2>/dev/null
    [[ -n "$cli_pid" ]] && kill -KILL "$cli_pid" 2>/dev/null
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cat >"$work/cameras.conf" <<CONF
model=TR-Y81  mac=02:4e:54:00:02:11 ip=10.77.0.11 gw=10.77.0.1 dhcp=on version=2.10 password=$password fault=trickle trickle_bps=1
model=TR-T58  mac=02:4e:54:00:02:12 ip=10.78.0.12 gw=10.78.0.1 dhcp=on version=1.20 password=$password fault=slow lan=2
CONF
bash "$src/tools/testlan.sh" up "$name" "$work/cameras.conf" --sim "$bin/tools/camera-sim" \
    --two-nics >"$work/lan.log" 2>&1 || { cat "$work/lan.log"; echo "FAIL: no test LAN"; exit 1; }
record=/tmp/nt-lan-$name/record.log

# start LABEL ARGS...: the tool in the PC namespace, in the background, the password on stdin.
start() {
    local label=$1
    shift
    printf '%s\n' "$password" >"$work/stdin"
    # A background job of a script starts with SIGINT and SIGQUIT ignored, which the tool would
    # keep ignored: every signal at its default, as at a terminal.
    ip netns exec "$name-pc" env --default-signal LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$cli" \
        "$@" <"$work/stdin" >"$work/$label.out" 2>"$work/$label.err" &
    cli_pid=$!
}
# finish: waits for the tool; its exit status in $rc.
finish() {
    wait "$cli_pid"
    rc=$?
    cli_pid=""
}
# wait_for PATTERN COUNT: until the record holds COUNT lines matching PATTERN (30 s at most).
wait_for() {
    for _ in $(seq 1 300); do
        (($(grep -c -- "$1" "$record" 2>/dev/null || true) >= $2)) && return 0
        kill -0 "$cli_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# all_five_written WHAT IP: every one of the setting's five writes for the new address IP (mask
# 255.255.255.0, gateway 10.78.0.1) reached the camera.
all_five_written() {
    for write in 'dhcp.status=off' "interface.ip=$2" 'subnetmask=255.255.255.0' \
        'gateway(ipv4)=10.78.0.1' 'interface.status=restart'; do
        grep -qF -- "$write" "$record" || fail "$1: the write $write never reached the camera"
    done
}

# --- UDP port 80 held on the first segment's address ------------------------------------------
ip netns exec "$name-pc" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.77.0.1", 80))
print("bound", flush=True)
time.sleep(120)
' >"$work/holder.out" 2>&1 &
holder_pid=$!
for _ in $(seq 1 50); do grep -q bound "$work/holder.out" && break; sleep 0.1; done
start held search --format csv
finish
kill -KILL "$holder_pid" 2>/dev/null
wait "$holder_pid" 2>/dev/null
holder_pid=""
((rc == 1)) || fail "port held: exit status $rc, not 1"
grep -qF "UDP port 80 could not be taken on 10.77.0.1 (WSAEADDRINUSE)" "$work/held.err" ||
    fail "port held: stderr does not name the address and the reason: $(cat "$work/held.err")"
grep -qF '"10.78.0.12"' "$work/held.out" ||
    fail "port held: the camera of the other segment is not listed: $(cat "$work/held.out")"

# --- SIGTERM while the search asks a camera -----------------------------------------------------
: >"$record"
start search search --details --password-stdin
wait_for '^http ' 1 || fail "search: the camera was never asked"
kill -TERM "$cli_pid"
began=$(date +%s%N)
finish
elapsed_ms=$((($(date +%s%N) - began) / 1000000))
((rc == 143)) || fail "search: exit status $rc after SIGTERM, not 143"
((elapsed_ms < 5000)) || fail "search: the tool took ${elapsed_ms} ms to end after SIGTERM"
left=$(ip netns exec "$name-pc" ip -4 neigh show nud permanent)
[[ -z "$left" ]] || fail "search: static neighbour entries left behind: $left"
[[ ! -s "$work/search.out" ]] || fail "search: a list was printed after SIGTERM"

# --- SIGKILL while the search asks a camera -----------------------------------------------------
# Nothing can hold SIGKILL: the entries the search wrote stay, until the next start of the tool
# takes them back from its record. That start searches pc1 alone, whose flush would not reach
# them on pc0.
: >"$record"
start killed search --details --password-stdin
wait_for '^http ' 1 || fail "killed: the camera was never asked"
kill -KILL "$cli_pid"
finish
((rc == 137)) || fail "killed: exit status $rc, not 137"
left=$(ip netns exec "$name-pc" ip -4 neigh show nud permanent dev pc0)
[[ "$left" == *"10.77.0.11 lladdr 02:4e:54:00:02:11 PERMANENT"* ]] ||
    fail "killed: no static neighbour entry was left to take back: $left"
start next search --interface pc1
finish
((rc == 0)) || fail "next: exit status $rc, not 0: $(cat "$work/next.err")"
left=$(ip netns exec "$name-pc" ip -4 neigh show nud permanent dev pc0)
[[ -z "$left" ]] || fail "next: the killed run's neighbour entries are still there: $left"

# --- Ctrl+C at the setting's question ------------------------------------------------------------
# The tool on a pseudo-terminal of its own (the question is asked there), the password on stdin.
# The helper prints whether the question came, whether the camera's neighbour entry was there
# while it waited, and the tool's exit status.
: >"$record"
printf '%s\n' "$password" >"$work/stdin"
python3 - "$name-pc" "$cli" "$work/stdin" "$work/ask.out" set --mac 02:4e:54:00:02:12 \
    --ip 10.78.0.40 --mask 255.255.255.0 --gateway 10.78.0.1 --password-stdin \
    >"$work/ask.result" 2>&1 <<'PY'
import os, pty, select, signal, subprocess, sys, time

ns, cli, stdin_path, out_path = sys.argv[1:5]
pid, master = pty.fork()
if pid == 0:
    fd = os.open(stdin_path, os.O_RDONLY)
    os.dup2(fd, 0)
    os.close(fd)
    os.execvp("ip", ["ip", "netns", "exec", ns, "env", "LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8",
                     cli] + sys.argv[5:])
shown = b""

def read_until(text, seconds):
    """What the tool shows, until `text` or its end (False then)."""
    global shown
    end = time.monotonic() + seconds
    while text not in shown and time.monotonic() < end:
        if not select.select([master], [], [], 0.2)[0]:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:
            return False
        if not chunk:
            return False
        shown += chunk
    return text in shown

asked = read_until(b"[y/N] ", 60)
entries = subprocess.run(["ip", "netns", "exec", ns, "ip", "-4", "neigh", "show", "nud",
                          "permanent"], capture_output=True, text=True).stdout.strip()
if asked:
    os.write(master, b"\x03")  # Ctrl+C, as typed at the terminal
read_until(b"\0", 30)
status = None
for _ in range(300):
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        break
    time.sleep(0.1)
else:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    status = None
with open(out_path, "wb") as f:
    f.write(shown)
print("asked" if asked else "not asked")
print("entry while asked" if entries else "no entry while asked")
if status is None:
    print("status hung")
else:
    print("status", 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))
PY
grep -qx "asked" "$work/ask.result" ||
    fail "question: it was never asked: $(cat "$work/ask.result" "$work/ask.out")"
grep -qx "entry while asked" "$work/ask.result" ||
    fail "question: no static neighbour entry for the camera while it was asked"
grep -qx "status 130" "$work/ask.result" ||
    fail "question: not ended of SIGINT: $(cat "$work/ask.result" "$work/ask.out")"
left=$(ip netns exec "$name-pc" ip -4 neigh show nud permanent)
[[ -z "$left" ]] || fail "question: static neighbour entries left behind: $left"
! grep -q 'network\.interface' "$record" || fail "question: a write reached the camera"

# --- SIGTERM after the first of the five writes -------------------------------------------------
: >"$record"
start set set --mac 02:4e:54:00:02:12 --ip 10.78.0.40 --mask 255.255.255.0 \
    --gateway 10.78.0.1 --yes --password-stdin
wait_for 'network.interface.dhcp.status=off' 1 || fail "set: the first write never came"
kill -TERM "$cli_pid"
finish
((rc == 143)) || fail "set: exit status $rc after SIGTERM, not 143: $(cat "$work/set.err")"
all_five_written set 10.78.0.40
grep -qF "SIGTERM received while the camera is being written" "$work/set.err" ||
    fail "set: the tool did not say why it waited: $(cat "$work/set.err")"
grep -qF "Setting 5 of 5" "$work/set.err" || fail "set: the fifth write was not under way"

# --- one signal of each kind after the first of the five writes ----------------------------------
# SIGQUIT's default writes a core file as it ends the tool: none here.
ulimit -c 0
address=50
for sig in QUIT USR1 ALRM XCPU RTMIN+2; do
    : >"$record"
    start "sig$address" set --mac 02:4e:54:00:02:12 --ip "10.78.0.$address" \
        --mask 255.255.255.0 --gateway 10.78.0.1 --yes --password-stdin
    wait_for 'network.interface.dhcp.status=off' 1 || fail "SIG$sig: the first write never came"
    kill -s "$sig" "$cli_pid"
    finish
    number=$(kill -l "$sig")
    ((rc == 128 + number)) ||
        fail "SIG$sig: exit status $rc, not $((128 + number)): $(cat "$work/sig$address.err")"
    all_five_written "SIG$sig" "10.78.0.$address"
    grep -qF "received while the camera is being written" "$work/sig$address.err" ||
        fail "SIG$sig: the tool did not say why it waited: $(cat "$work/sig$address.err")"
    address=$((address + 1))
done

# --- standard error's reader gone after the first of the five writes ----------------------------
# The progress goes to a pipe read by `cat`, which is killed once the camera has the first write:
# the next progress line meets a pipe without a reader.
: >"$record"
mkfifo "$work/err.fifo"
cat "$work/err.fifo" >"$work/pipe.err" &
reader_pid=$!
printf '%s\n' "$password" >"$work/stdin"
ip netns exec "$name-pc" env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$cli" set \
    --mac 02:4e:54:00:02:12 --ip 10.78.0.41 --mask 255.255.255.0 --gateway 10.78.0.1 --yes \
    --password-stdin <"$work/stdin" >"$work/pipe.out" 2>"$work/err.fifo" &
cli_pid=$!
wait_for 'network.interface.dhcp.status=off' 1 || fail "pipe: the first write never came"
kill -KILL "$reader_pid"
wait "$reader_pid" 2>/dev/null
reader_pid=""
finish
((rc != 141)) || fail "pipe: SIGPIPE ended the tool between the writes"
((rc == 0)) || fail "pipe: exit status $rc, not 0"
all_five_written pipe 10.78.0.41
grep -qF "Setting 1 of 5" "$work/pipe.err" ||
    fail "pipe: the reader did not see the first write's progress: $(cat "$work/pipe.err")"
! grep -qF "Setting 2 of 5" "$work/pipe.err" || fail "pipe: the reader went too late"

((failures == 0)) || exit 1
echo "PASS"
