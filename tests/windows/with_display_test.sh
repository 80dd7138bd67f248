#!/usr/bin/env bash
# The harness of the window tests (with_display.sh) fails when its program dies: a program
# built for this test alone (CrashProbe.cpp) dies of an access violation, dies on its way out
# after main returned 0, ends with an unexpected code, ends with the skip code, has a child of
# its own die, or is killed from here; each run must fail, say why (naming the process that
# crashed), and end without waiting on Wine's crash handler. A program that ends well passes.
#   with_display_test.sh CRASH_PROBE_EXE        (WINEPREFIX from the environment)
# Skipped (exit 77; a failure under CI) without Xvfb or wine.
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$src/tests/support/skip.sh"
probe=${1:?usage: with_display_test.sh CRASH_PROBE_EXE}
for tool in Xvfb wine wineserver; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[[ -f "$probe" ]] || skip "$probe is not built (make windows)"
work=$(mktemp -d /tmp/nt-display-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run NAME ARGS...: the harness on the probe, bounded so that a run kept waiting is reported.
run() {
    local name=$1
    shift
    timeout -k 10 120 bash "$src/tests/windows/with_display.sh" "$probe" "$@" >"$work/$name.log" 2>&1
}

# expect_failure NAME RC EXPECTED TEXT...: the run failed with exit code EXPECTED (any but 0
# and 77 for "failed") and said each TEXT.
expect_failure() {
    local name=$1 rc=$2 expected=$3
    shift 3
    if ((rc == 124)) || [[ $rc == 137 && $expected != 137 ]]; then
        fail "$name: the harness was still waiting after 120 s: $(tail -5 "$work/$name.log")"
        return
    fi
    if [[ $expected == failed ]]; then
        ((rc != 0 && rc != 77)) || fail "$name: the harness ended with $rc"
    else
        ((rc == expected)) || fail "$name: the harness ended with $rc, not $expected"
    fi
    local text
    for text in "$@"; do
        grep -qF -- "$text" "$work/$name.log" ||
            fail "$name: the harness did not say \"$text\": $(tail -5 "$work/$name.log")"
    done
}

run ends-well exit 0
rc=$?
((rc == 0)) || fail "ends-well: a program that ended with 0 failed ($rc): $(tail -5 "$work/ends-well.log")"
grep -q 'FAIL' "$work/ends-well.log" && fail "ends-well: the harness reported a failure"

# Wine writes the program's path as Windows sees it, on drive Z:.
crashed="the process that crashed: Z:$(tr / '\\' <<<"$probe")"
# An access violation. The crashed process's exit code is the low byte of the exception code
# (5 for 0xC0000005) or 0, as the crash handler's end of it goes: the log tells, not the code.
run crash crash
expect_failure crash $? failed "FAIL: a Wine process crashed during the run of $probe:" \
    "wine: Unhandled page fault on write access to 0000000000000000" "$crashed"

# main returned 0 and the process died on its way out.
run crash-on-exit crash-on-exit
expect_failure crash-on-exit $? failed "FAIL: a Wine process crashed during the run of $probe:" \
    "wine: Unhandled page fault on write access to 0000000000000000" "$crashed"

run exit-3 exit 3
expect_failure exit-3 $? 3 "FAIL: $probe ended with exit code 3"

# A program ending with the skip code is a failure, not a skip.
run exit-77 exit 77
expect_failure exit-77 $? 1 "FAIL: $probe ended with exit code 77"

# The program ends well, its child dies: a crash in the run.
run child-crash child-crash
expect_failure child-crash $? 1 "FAIL: a Wine process crashed during the run of $probe:" \
    "wine: Unhandled page fault on write access to 0000000000000000" "$crashed"
grep -q 'ended with exit code' "$work/child-crash.log" &&
    fail "child-crash: the harness blamed the program's exit code, which was 0"

# Killed from here while it waits: the process of the probe itself, by its token.
token=killed-$$
run killed wait "$token" &
harness=$!
pid=
for _ in $(seq 1 600); do
    grep -q 'the probe waits' "$work/killed.log" 2>/dev/null &&
        pid=$(pgrep -f "^[^ ]*windows_crash_probe\.exe wait $token\$" | head -1)
    [[ -n $pid ]] && break
    sleep 0.1
done
if [[ -z $pid ]]; then
    fail "killed: the probe did not come up: $(tail -5 "$work/killed.log")"
    kill "$harness" 2>/dev/null
    wait "$harness"
else
    kill -KILL "$pid"
    wait "$harness"
    expect_failure killed $? 137 "FAIL: $probe ended with exit code 137"
fi

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS"
