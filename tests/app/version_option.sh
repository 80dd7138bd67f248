#!/bin/sh
# --version prints the program's name and version and exits 0, wherever it stands among the
# arguments, without a display: the X platform is asked for and no display is given, so the
# program fails if it tries to open a window. Usage: version_option.sh PROGRAM VERSION
set -u
program=$1
expected="nalder-tarvex $2"
status=0
errors=$(mktemp)
for args in "--version" "-style Fusion --version"; do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" $args 2>"$errors")
    rc=$?
    err=$(cat "$errors")
    if [ "$rc" -ne 0 ] || [ "$out" != "$expected" ] || [ -n "$err" ]; then
        echo "FAIL: $program $args: exit $rc, stdout '$out', stderr '$err'; expected '$expected'"
        status=1
    else
        echo "ok: $program $args -> $out"
    fi
done
rm -f "$errors"
exit $status
