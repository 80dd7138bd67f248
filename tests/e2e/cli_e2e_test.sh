#!/usr/bin/env bash
# The command-line tool end to end, without a display, on a test LAN of simulated cameras on two
# segments (tests/e2e/cli-cameras.conf):
#   - `search --details --format json` lists every camera with its typed details, the
#     interface it answered on and the address it was asked from; the camera that refuses the
#     password is named on stderr and the exit code is 1;
#   - `interfaces` tells which interfaces the search takes and why not the others;
#   - `--format table` aligns the same cameras; `--interface` narrows the search, and a name
#     that is no connected interface gives the window's no-interface message and exit code 1;
#     `--require` fails when nothing is found;
#   - a password as an argument is refused (exit code 2), and the password never shows in any
#     output;
#   - `set` with a wrong password: exit code 1 and the window's message, nothing moved;
#   - `set` moves a camera (progress on stderr, verified), and a new search finds it there;
#   - `search --format csv` is byte for byte the window's Ctrl+C copy of a search of the same
#     cameras (the real window on Xvfb, through tools/demo.sh): the same header, numbering and
#     rows, though two searches may list cameras of two segments in another order.
#
#   cli_e2e_test.sh CLI
# Skipped (exit 77; a failure under CI) without root, python3 or the window's test tools.
set -uo pipefail
. "${NT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/support/skip.sh"

cli=${1:?usage: cli_e2e_test.sh CLI}
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
bin=${NT_BINARY_DIR:?NT_BINARY_DIR is not set (run through ctest)}
conf=$src/tests/e2e/cli-cameras.conf
password=demo

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in python3 Xvfb xdotool xclip import; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

name=ntcli$$
work=$(mktemp -d /tmp/nt-cli-test.XXXXXX)
chmod 700 "$work"
cleanup() {
    bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run NAME [ARGS...]: the tool in the PC namespace in English, its password (if any) on stdin
# from $work/stdin; stdout in $work/NAME.out, stderr in $work/NAME.err, exit code in $rc.
run() {
    local label=$1
    shift
    ip netns exec "$name-pc" env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$cli" "$@" \
        <"$work/stdin" >"$work/$label.out" 2>"$work/$label.err"
    rc=$?
    # Whatever it printed, the password is never in it.
    if grep -qF -- "$secret" "$work/$label.out" "$work/$label.err"; then
        fail "$label: the password shows in the output"
    fi
}
with_password() { printf '%s\n' "$1" >"$work/stdin"; secret=$1; }
without_password() { : >"$work/stdin"; }
secret=$password

bash "$src/tools/testlan.sh" up "$name" "$conf" --sim "$bin/tools/camera-sim" --two-nics \
    >"$work/lan.log" 2>&1 || { cat "$work/lan.log"; echo "FAIL: the test LAN did not come up"; exit 1; }

# --- JSON, checked against the simulator's cameras --------------------------------------------
with_password "$password"
run json search --details --format json --password-stdin
((rc == 1)) || fail "search --format json with a refusing camera ended with $rc, not 1"
[[ "$(grep -c 'No\. ' "$work/json.err")" == 1 ]] && grep -q '10\.77\.0\.16  The details could not be read' "$work/json.err" ||
    fail "the camera that refused the password is not named once: $(cat "$work/json.err")"
python3 - "$conf" "$work/json.out" <<'PY' || fail "the JSON list does not match the cameras"
import json, sys

cameras = []
for raw in open(sys.argv[1], encoding="utf-8"):
    line = raw.strip()
    if line and not line.startswith("#"):
        cameras.append(dict(f.split("=", 1) for f in line.split()))
listed = json.load(open(sys.argv[2], encoding="utf-8"))
problems = []
if not isinstance(listed, list) or len(listed) != len(cameras):
    problems.append("%r is not a list of %d cameras" % (type(listed), len(cameras)))
    listed = []
keys = ["model", "ip", "prefix", "mask", "mac", "gateway", "dhcp", "version", "revisions",
        "neighbour_mismatch", "interface", "reached_from"]
by_mac = {}
for entry in listed:
    if list(entry.keys()) != keys:
        problems.append("keys %r" % list(entry.keys()))
    by_mac[entry.get("mac")] = entry
for cam in cameras:
    mac = cam["mac"].replace(":", "-").lower()
    entry = by_mac.get(mac)
    if entry is None:
        problems.append("camera %s %s is missing" % (cam["model"], cam["ip"]))
        continue
    def expect(key, value):
        if entry.get(key) != value:
            problems.append("%s: %s is %r, not %r" % (cam["ip"], key, entry.get(key), value))
    model = cam["model"]
    if cam.get("mode") == "TR-T303ZQS":
        model = "TR-T303ZQS"
    expect("model", model)
    expect("ip", cam["ip"])
    expect("prefix", 24)
    expect("mask", "255.255.255.0")
    expect("neighbour_mismatch", False)
    expect("interface", "pc1" if cam.get("lan") == "2" else "pc0")
    expect("reached_from", "10.78.0.1" if cam.get("lan") == "2" else "10.77.0.1")
    if cam.get("password") != "demo":
        # The camera refused the password: nothing of its details is known.
        for key in ("gateway", "dhcp", "version", "revisions"):
            expect(key, None)
    elif model.startswith("TR-T303"):
        expect("gateway", cam["gw"])
        expect("dhcp", cam["dhcp"] == "on")
        revisions = entry.get("revisions")
        if not isinstance(revisions, dict) or sorted(revisions.values()) != sorted(
                cam[k] for k in ("rev_net", "rev_sys", "rev_cam", "rev_lens")):
            problems.append("%s: revisions %r" % (cam["ip"], revisions))
    elif model == "TR-S94":
        expect("revisions", None)
    else:
        expect("gateway", cam["gw"])
        expect("dhcp", cam["dhcp"] == "on")
        expect("version", cam["version"])
        expect("revisions", None)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

# --- the interfaces as the search takes them ----------------------------------------------------
without_password
run interfaces interfaces
((rc == 0)) || fail "interfaces ended with $rc"
grep -Eq '^[0-9]+ +lo +no \(loopback\)' "$work/interfaces.out" || fail "lo: $(cat "$work/interfaces.out")"
grep -Eq ' docker0 +no \(no carrier\)' "$work/interfaces.out" || fail "docker0: $(cat "$work/interfaces.out")"
grep -Eq ' pc0 +yes +10\.77\.0\.1/24 +opens$' "$work/interfaces.out" || fail "pc0: $(cat "$work/interfaces.out")"
run interfacesjson interfaces --format json
python3 -c 'import json,sys; d={i["name"]: i for i in json.load(open(sys.argv[1]))}; sys.exit(0 if d["pc1"]["searched"] and d["uplink0"]["searched"] and d["lo"]["why_not"] == "loopback" and d["pc1"]["ipv4"] == ["10.78.0.1/24"] else 1)' \
    "$work/interfacesjson.out" || fail "interfaces --format json: $(cat "$work/interfacesjson.out")"
# Without the right to capture, the capture fails with the capture library's own reason.
ip netns exec "$name-pc" setpriv --inh-caps=-all --bounding-set=-net_raw \
    env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$cli" interfaces </dev/null \
    >"$work/nocapture.out" 2>"$work/nocapture.err"
grep -Eiq ' pc0 +yes +10\.77\.0\.1/24 +fails: pcap_open_live\(\) Error: .*(permission|not permitted)' \
    "$work/nocapture.out" || fail "interfaces without cap_net_raw: $(cat "$work/nocapture.out" "$work/nocapture.err")"

# --- the table, and the narrowing of the interfaces --------------------------------------------
without_password
run table search --format table --interface pc1
((rc == 0)) || fail "search --format table --interface pc1 ended with $rc"
grep -q 'Model' "$work/table.out" || fail "the table has no header line: $(cat "$work/table.out")"
grep -q '10\.78\.0\.20' "$work/table.out" || fail "the table lacks the camera behind pc1"
if grep -q '10\.77\.0\.' "$work/table.out"; then
    fail "--interface pc1 listed a camera of pc0"
fi
# A name no interface has is named, before the search, with the usage status; an interface that
# exists but is not connected (loopback) leaves the search nothing to search.
run nosuch search --interface pc0 --interface nosuch0
((rc == 2)) || fail "a search naming no interface ended with $rc, not 2"
grep -qF 'There is no network interface named "nosuch0".' "$work/nosuch.err" ||
    fail "the wrong interface name is not named: $(cat "$work/nosuch.err")"
[[ ! -s "$work/nosuch.out" ]] || fail "a list was printed for a wrong interface name"
run nointerface search --interface lo
((rc == 1)) || fail "a search on no interface ended with $rc, not 1"
grep -qF "No connected network interface was found." "$work/nointerface.err" ||
    fail "no-interface message missing: $(cat "$work/nointerface.err")"
# A mask with holes is refused at once: no camera hears a search query.
: >"/tmp/nt-lan-$name/record.log"
run holes set --mac 02:4E:54:00:01:11 --ip 10.77.0.61 --mask 255.0.255.0 --gateway 10.77.0.1 \
    --yes --password-stdin
((rc == 1)) || fail "a mask with holes ended with $rc, not 1"
grep -qF "IP Address / Subnet Mask is wrong." "$work/holes.err" ||
    fail "the mask with holes is not refused: $(cat "$work/holes.err")"
! grep -q '^udp ' "/tmp/nt-lan-$name/record.log" || fail "a mask with holes was refused after a search"
# A locale of another character set than UTF-8: refused in ASCII, nothing searched.
ip netns exec "$name-pc" env LANG=ja_JP.eucJP LC_ALL=ja_JP.eucJP "$cli" search \
    <"$work/stdin" >"$work/eucjp.out" 2>"$work/eucjp.err"
rc=$?
((rc == 2)) || fail "under ja_JP.eucJP the tool ended with $rc, not 2"
grep -qiF "the locale's character set is euc" "$work/eucjp.err" ||
    fail "under ja_JP.eucJP the tool did not say why: $(cat "$work/eucjp.err")"
[[ ! -s "$work/eucjp.out" ]] || fail "under ja_JP.eucJP the tool wrote a list"
run require search --interface uplink0 --require
((rc == 1)) || fail "--require without a camera ended with $rc, not 1"

# --- the password is never an argument --------------------------------------------------------
run argument search --password "$password"
((rc == 2)) || fail "a password given as an argument ended with $rc, not 2"

# --- set with a wrong password: refused, nothing moves ----------------------------------------
with_password "not-the-password"
run wrong set --mac 02:4E:54:00:01:11 --ip 10.77.0.61 --mask 255.255.255.0 --gateway 10.77.0.1 \
    --yes --password-stdin
((rc == 1)) || fail "set with a wrong password ended with $rc, not 1"
grep -qF "Please confirm admin password." "$work/wrong.err" ||
    fail "set with a wrong password did not say so: $(cat "$work/wrong.err")"
grep -q '^restart ' "/tmp/nt-lan-$name/record.log" && fail "a camera restarted after a refused write"

# --- set moves a camera, and a new search finds it --------------------------------------------
with_password "$password"
run set set --mac 02-4e-54-00-01-12 --ip 10.77.0.62 --mask 255.255.255.0 --gateway 10.77.0.1 \
    --yes --password-stdin
((rc == 0)) || fail "set ended with $rc: $(cat "$work/set.err")"
grep -qF "Setting 5 of 5" "$work/set.err" || fail "set showed no progress: $(cat "$work/set.err")"
grep -qF "The camera answers at 10.77.0.62." "$work/set.err" || fail "set did not verify the camera"
without_password
run after search --format json
((rc == 0)) || fail "the search after the setting ended with $rc"
python3 - "$work/after.out" <<'PY' || fail "the moved camera is not found at its new address"
import json, sys
listed = {e["mac"]: e for e in json.load(open(sys.argv[1], encoding="utf-8"))}
moved = listed.get("02-4e-54-00-01-12")
sys.exit(0 if moved and moved["ip"] == "10.77.0.62" and moved["mask"] == "255.255.255.0" else 1)
PY

bash "$src/tools/testlan.sh" down "$name" >/dev/null 2>&1

# --- the CSV equals the window's copy of the same search --------------------------------------
secret=$password
"$src/tools/demo.sh" --headless --lang en --build "$bin" --out "$work/demo" --name "${name}w" \
    --conf "$conf" --cli "$cli" >"$work/demo.log" 2>&1 || {
    cat "$work/demo.log"
    fail "the window and the tool did not both list the cameras"
}
# The two are searches of their own: cameras on two segments answer in either order, so the
# rows may come in another order (each numbered from 001 in its own). Header, numbering, line
# ends and every row's bytes must match.
rows_unnumbered() { tail -n +2 "$1" | sed -E 's/^"[0-9]{3}",//' | LC_ALL=C sort; }
numbers() { tail -n +2 "$1" | cut -d, -f1; }
if [[ -s "$work/demo/cameras.csv" && -s "$work/demo/cli.csv" ]]; then
    if ! cmp -s "$work/demo/cameras.csv" "$work/demo/cli.csv"; then
        [[ "$(head -n 1 "$work/demo/cameras.csv")" == "$(head -n 1 "$work/demo/cli.csv")" ]] ||
            fail "the tool's CSV header differs from the window's copy"
        [[ "$(numbers "$work/demo/cameras.csv")" == "$(numbers "$work/demo/cli.csv")" ]] ||
            fail "the tool numbers its rows unlike the window's copy"
        cmp -s <(rows_unnumbered "$work/demo/cameras.csv") <(rows_unnumbered "$work/demo/cli.csv") || {
            fail "the tool's CSV differs from the window's copy"
            diff <(tr -d '\r' <"$work/demo/cameras.csv") <(tr -d '\r' <"$work/demo/cli.csv")
        }
    fi
    grep -qF -- "$secret" "$work/demo/cli.csv" && fail "the password shows in the CSV"
else
    fail "no CSV from the window or from the tool"
fi

if ((failures)); then
    for f in "$work"/*.err; do echo "== $f"; cat "$f"; done
    exit 1
fi
echo "PASS: the command-line tool on the test LAN"
exit 0
