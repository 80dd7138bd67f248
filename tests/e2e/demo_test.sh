#!/usr/bin/env bash
# The demo without a display: tools/demo.sh --headless must leave a PNG of the window and the
# list as Ctrl+C copies it, with every simulated camera of tools/demo-cameras.conf and its
# details. Skipped (exit 77; a failure under CI) without root or without the X tools.
set -uo pipefail
. "${NT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/support/skip.sh"

src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
bin=${NT_BINARY_DIR:?NT_BINARY_DIR is not set (run through ctest)}
conf=$src/tools/demo-cameras.conf

if [[ $EUID -ne 0 ]]; then
    skip "needs root for the camera LAN's network namespaces"
fi
for tool in Xvfb xdotool xclip import file python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        skip "$tool is not installed"
    fi
done

out=$(mktemp -d /tmp/nt-demo-test.XXXXXX)
trap 'rm -rf "$out"' EXIT
name=ntdt$$

"$src/tools/demo.sh" --headless --lang en --build "$bin" --out "$out" --name "$name" >"$out/demo.log" 2>&1
rc=$?
cat "$out/demo.log"
fail=0
if ((rc != 0)); then
    echo "FAIL: tools/demo.sh ended with $rc"
    fail=1
fi
if ip netns list | grep -qE "^$name-(pc|cam|up)( |$)"; then
    echo "FAIL: the demo left its namespaces behind"
    ip netns del "$name-pc" 2>/dev/null
    ip netns del "$name-cam" 2>/dev/null
    ip netns del "$name-up" 2>/dev/null
    fail=1
fi

png=$out/demo-window.png
if [[ ! -s "$png" ]]; then
    echo "FAIL: no screenshot $png"
    fail=1
elif ! file "$png" | grep -q 'PNG image data'; then
    echo "FAIL: $png is no PNG: $(file "$png")"
    fail=1
fi
grep -qF "$png" "$out/demo.log" || { echo "FAIL: the demo did not print where the screenshot is"; fail=1; }

csv=$out/cameras.csv
if [[ ! -s "$csv" ]]; then
    echo "FAIL: no list copy $csv"
    exit 1
fi

# The list against the camera file: one line per camera with its model (TR-T303H cameras in
# the TR-T303ZQS mode are listed under that name), address, mask and MAC address, and the
# details the camera's family, password and neighbour entry give.
python3 - "$conf" "$csv" <<'PY' || fail=1
import sys

conf_path, csv_path = sys.argv[1], sys.argv[2]
problems = []

cameras, wrong_ip = [], None
for raw in open(conf_path, encoding="utf-8"):
    line = raw.strip()
    if line.startswith("#@wrong-neighbour "):
        wrong_ip = dict(f.split("=", 1) for f in line.split()[1:]).get("ip")
    if not line or line.startswith("#"):
        continue
    cameras.append(dict(f.split("=", 1) for f in line.split()))

data = open(csv_path, "rb").read()
if not data.endswith(b"\r\n"):
    problems.append("the copy does not end with CR LF")
lines = data.decode("utf-8").split("\r\n")[:-1]


def cells(line):
    if not (line.startswith('"') and line.endswith('"')):
        return None
    parts = line[1:-1].split('","')
    return parts if len(parts) == 8 else None


header = ["No.", "Model", "IP Address", "Subnet Mask", "MAC Address", "Default Gateway",
          "IP Setting", "    Version"]
if not lines or cells(lines[0]) != header:
    problems.append("header line is %r" % (lines[0] if lines else None))
if len(lines) != len(cameras) + 1:
    problems.append("%d lines for %d cameras" % (len(lines), len(cameras)))

rows = {}
for number, line in enumerate(lines[1:], start=1):
    c = cells(line)
    if c is None:
        problems.append("line %d is not eight quoted cells: %r" % (number + 1, line))
        continue
    if c[0] != "%03d" % number:
        problems.append("line %d numbered %r" % (number + 1, c[0]))
    rows[c[2]] = c

legacy = ("TR-S358", "TR-S94", "TR-F7", "TR-S74", "TR-S388", "TR-S548")
demo_password = "demo"
for cam in cameras:
    ip = cam["ip"]
    row = rows.get(ip)
    if row is None:
        problems.append("camera %s %s is not in the list" % (cam["model"], ip))
        continue
    model = cam["model"]
    if "TR-T303H" in model and cam.get("mode") == "TR-T303ZQS":
        model = "TR-T303ZQS"
    mask = "255.255.0.0" if cam.get("prefix") == "16" else "255.255.255.0"
    expect = {1: model, 3: mask, 4: cam["mac"].replace(":", "-").lower()}
    is_legacy = any(t in cam["model"] for t in legacy)
    if ip == wrong_ip:
        expect.update({5: "-", 6: "-", 7: "-"})
    elif cam.get("password", "admin") != demo_password:
        expect.update({5: "", 6: "", 7: ""})
    elif not is_legacy:
        if "TR-T30" in cam["model"]:
            version = "/ ".join(cam.get(k, "") for k in ("rev_net", "rev_sys", "rev_cam", "rev_lens"))
        else:
            version = cam.get("version", "1.00")
        dhcp = "DHCP Enable" if cam.get("dhcp") == "on" else "DHCP Disable"
        expect.update({5: cam.get("gw", "0.0.0.0"), 6: dhcp, 7: version})
    elif "TR-S94" in cam["model"]:
        expect[7] = cam.get("version", "1.00")[:3]
    elif "TR-S388" in cam["model"]:
        expect[7] = ""
    for col, want in expect.items():
        if row[col] != want:
            problems.append("%s %s: cell %d is %r, expected %r" % (cam["model"], ip, col, row[col], want))

for p in problems:
    print("FAIL: " + p)
if problems:
    sys.exit(1)
print("list copy: %d cameras, all with their details" % len(cameras))
PY

if ((fail)); then
    echo "demo_test: FAILED"
    exit 1
fi
echo "demo_test: passed"
