# Sourced by the shell tests. skip REASON: a test that cannot run here says why and exits 77,
# which ctest counts as skipped; under CI (CI=true) the machine is meant to have everything,
# so a skip there is a failure, never a silent pass.
skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: cannot run under CI: $*"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
