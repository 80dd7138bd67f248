#!/usr/bin/env bash
# Test LAN: a PC namespace, one camera segment (or two) and simulated cameras.
#
#   testlan.sh up NAME CAMERAS.CONF [--two-nics] [--sim PATH] [--pc-ip CIDR] [--pc2-ip CIDR]
#                                  [--mode bridge|private] [--shape laptop|bare]
#                                  [--uplink-ip CIDR]
#   testlan.sh down NAME
#   testlan.sh run NAME CAMERAS.CONF [up options] -- COMMAND [ARGS...]
#   testlan.sh info NAME
#
# up   creates the namespaces NAME-pc (the program's side), NAME-cam (the veth peers lan1/lan2
#      and one macvlan per camera with the camera's MAC and IPv4 address) and, for a laptop,
#      NAME-up (the far end of the uplink, where no camera is), then starts camera-sim inside
#      NAME-cam. The program's side looks like an installer's laptop (--shape laptop, the
#      default), in the kernel's order:
#        lo       up, 127.0.0.1
#        uplink0  192.0.2.10/24 with the default route via 192.0.2.1, no camera behind it
#        docker0  a container bridge whose last container has gone: up, without carrier
#        pc0      the camera segment, 10.77.0.1/24 (created after the others)
#        pc1      with --two-nics, the second camera segment, 10.78.0.1/24
#      and no route added by hand for multicast or the limited broadcast, as on a real PC.
#      --uplink-ip gives the uplink another address (its router is .1 of the same /24), for
#      an office network that holds a camera's factory subnet too.
#      --shape bare leaves out the uplink and the bridge. State lives in
#      /tmp/nt-lan-NAME/: cameras.conf (as given to the simulator), record.log (every request the
#      cameras received), sim.pid, sim.log. It waits until the simulator is listening.
# down kills that simulator and deletes both namespaces (with every interface) and the state.
# run  brings the LAN up, runs COMMAND inside NAME-pc and takes the LAN down again, also when
#      interrupted; its exit status is COMMAND's.
# info prints the namespaces, the state folder and the simulator's pid.
#
# Camera lines are the simulator's (blank-separated key=value fields). The script reads mac=,
# ip=, prefix= (default 24), if= (default camN for the Nth camera line) and lan= (1 or 2,
# default 1: the segment the camera hangs on). Interface names are at most 15 characters.
# Several lines may give the same ip= (cameras fresh from their box on one factory address),
# each with its own mac=: every camera has its own macvlan, and each one answers ARP for the
# address from its own interface (arp_ignore=1), as real cameras do, so the PC tells them apart
# only by a static neighbour entry. The simulator binds every socket of a camera to its
# interface, and gives a boxed camera a routing rule by address and interface
# ("from IP oif IF lookup TABLE"), so that each camera's answers leave from its own MAC.
#
# The simulator is found by --sim, else $NT_CAMERA_SIM, else camera-sim on PATH.
set -euo pipefail

die() {
    echo "testlan: $*" >&2
    exit 1
}

state_dir() { echo "/tmp/nt-lan-$1"; }

check_name() {
    [[ "$1" =~ ^[A-Za-z0-9_.-]{1,40}$ ]] || die "bad LAN name: $1"
}

# Kills the simulator recorded for this LAN, by its pid, after making sure the pid still is it.
stop_sim() {
    local dir pid i
    dir=$(state_dir "$1")
    [[ -f "$dir/sim.pid" ]] || return 0
    pid=$(cat "$dir/sim.pid")
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    if [[ -r "/proc/$pid/cmdline" ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "--record $dir/record.log"; then
        kill -TERM "$pid" 2>/dev/null || true
        for i in $(seq 1 60); do
            if [[ ! -e "/proc/$pid" ]] || grep -q '^[^ ]* ([^)]*) Z' "/proc/$pid/stat" 2>/dev/null; then
                break
            fi
            sleep 0.05
        done
        if [[ -e "/proc/$pid" ]] && ! grep -q '^[^ ]* ([^)]*) Z' "/proc/$pid/stat" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$dir/sim.pid"
}

lan_down() {
    local name=$1
    stop_sim "$name"
    ip netns del "$name-pc" 2>/dev/null || true
    ip netns del "$name-cam" 2>/dev/null || true
    ip netns del "$name-up" 2>/dev/null || true
    rm -rf "$(state_dir "$name")"
}

lan_up() {
    local name=$1 conf=$2
    shift 2
    local two=0 sim=${NT_CAMERA_SIM:-} pcip=10.77.0.1/24 pc2ip=10.78.0.1/24 mode=bridge
    local shape=laptop uplinkip=192.0.2.10/24
    while (($#)); do
        case $1 in
            --two-nics) two=1 ;;
            --sim) sim=$2; shift ;;
            --pc-ip) pcip=$2; shift ;;
            --pc2-ip) pc2ip=$2; shift ;;
            --mode) mode=$2; shift ;;
            --shape) shape=$2; shift ;;
            --uplink-ip) uplinkip=$2; shift ;;
            *) die "unknown option $1" ;;
        esac
        shift
    done
    [[ -n "$sim" ]] || sim=$(command -v camera-sim || true)
    [[ -x "$sim" ]] || die "camera-sim not found (use --sim PATH or NT_CAMERA_SIM)"
    [[ -r "$conf" ]] || die "cannot read $conf"
    [[ "$shape" == laptop || "$shape" == bare ]] || die "unknown shape $shape"
    [[ $EUID -eq 0 ]] || die "needs root"
    if ip netns list | grep -qE "^($name-pc|$name-cam|$name-up)( |$)"; then
        die "LAN $name exists already (testlan.sh down $name)"
    fi

    local dir
    dir=$(state_dir "$name")
    rm -rf "$dir"
    mkdir -p "$dir"
    # From here on an error or an interruption takes everything down again. The name goes into
    # the trap now: the trap runs after this function's locals are gone (check_name allowed
    # only letters, digits, dots, dashes and underscores in it).
    # shellcheck disable=SC2064  # expanded now on purpose
    trap "lan_down '$name'" EXIT
    trap 'exit 130' INT TERM HUP

    # The cameras' interfaces, built in one batch.
    local batch="$dir/cam.batch" n=0 line kv mac ip prefix ifn lan
    : >"$dir/cameras.conf"
    : >"$batch"
    while IFS= read -r line || [[ -n "$line" ]]; do
        line=${line%%$'\r'}
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        n=$((n + 1))
        mac="" ip="" prefix=24 ifn="" lan=1
        for kv in $line; do
            case $kv in
                mac=*) mac=${kv#mac=} ;;
                ip=*) ip=${kv#ip=} ;;
                prefix=*) prefix=${kv#prefix=} ;;
                if=*) ifn=${kv#if=} ;;
                lan=*) lan=${kv#lan=} ;;
            esac
        done
        [[ -n "$mac" && -n "$ip" ]] || die "camera line $n needs mac= and ip=: $line"
        [[ "$lan" == 1 || ( "$lan" == 2 && $two == 1 ) ]] || die "camera line $n: lan=$lan without --two-nics"
        if [[ -z "$ifn" ]]; then
            ifn="cam$n"
            line="$line if=$ifn"
        fi
        ((${#ifn} <= 15)) || die "interface name too long: $ifn"
        echo "$line" >>"$dir/cameras.conf"
        {
            echo "link add link lan$lan name $ifn address $mac type macvlan mode $mode"
            echo "addr add $ip/$prefix dev $ifn"
            echo "link set $ifn up"
        } >>"$batch"
    done <"$conf"
    ((n <= 255)) || die "at most 255 cameras ($n given)"

    ip netns add "$name-pc"
    ip netns add "$name-cam"
    local ns
    for ns in "$name-pc" "$name-cam"; do
        ip netns exec "$ns" sh -c '
            for f in all default; do
                echo 1 >/proc/sys/net/ipv6/conf/$f/disable_ipv6
                echo 0 >/proc/sys/net/ipv4/conf/$f/rp_filter
            done'
    done
    # A camera answers ARP only for its own address, from its own interface.
    ip netns exec "$name-cam" sh -c '
        for f in all default; do
            echo 1 >/proc/sys/net/ipv4/conf/$f/arp_ignore
            echo 2 >/proc/sys/net/ipv4/conf/$f/arp_announce
        done'

    ip -n "$name-pc" link set lo up
    if [[ "$shape" == laptop ]]; then
        # The uplink (Wi-Fi or the office LAN) carries the default route; its far end is a
        # router with no camera behind it.
        local router="${uplinkip%.*}.1"
        ip netns add "$name-up"
        ip link add name uplink0 netns "$name-pc" type veth peer name wan0 netns "$name-up"
        ip -n "$name-up" addr add "$router/${uplinkip#*/}" dev wan0
        ip -n "$name-up" link set lo up
        ip -n "$name-up" link set wan0 up
        ip -n "$name-pc" addr add "$uplinkip" dev uplink0
        ip -n "$name-pc" link set uplink0 up
        ip -n "$name-pc" route add default via "$router" dev uplink0
        # A container bridge left behind by its last container: up, without carrier.
        ip -n "$name-pc" link add docker0 type bridge
        ip -n "$name-pc" addr add 172.17.0.1/16 dev docker0
        ip -n "$name-pc" link set docker0 up
        ip -n "$name-pc" link add vethgone type veth peer name vethgone1
        ip -n "$name-pc" link set vethgone master docker0
        ip -n "$name-pc" link del vethgone
    fi

    # The camera segments come last, as a USB adapter or a docking port plugged in later.
    ip link add name pc0 netns "$name-pc" type veth peer name lan1 netns "$name-cam"
    ip -n "$name-pc" addr add "$pcip" dev pc0
    if ((two)); then
        ip link add name pc1 netns "$name-pc" type veth peer name lan2 netns "$name-cam"
        ip -n "$name-pc" addr add "$pc2ip" dev pc1
    fi
    ip -n "$name-pc" link set pc0 up
    ip -n "$name-cam" link set lo up
    ip -n "$name-cam" link set lan1 up
    if ((two)); then
        ip -n "$name-pc" link set pc1 up
        ip -n "$name-cam" link set lan2 up
    fi
    ip -n "$name-cam" -batch "$batch"

    ip netns exec "$name-cam" "$sim" --config "$dir/cameras.conf" --record "$dir/record.log" \
        --ready "$dir/ready" >"$dir/sim.log" 2>&1 </dev/null &
    echo $! >"$dir/sim.pid"
    local i
    for i in $(seq 1 200); do
        [[ -f "$dir/ready" ]] && break
        if ! kill -0 "$(cat "$dir/sim.pid")" 2>/dev/null; then
            cat "$dir/sim.log" >&2
            false
        fi
        sleep 0.05
    done
    [[ -f "$dir/ready" ]] || { cat "$dir/sim.log" >&2; false; }
    trap - EXIT INT TERM HUP
    echo "testlan: $name up: $n cameras, namespaces $name-pc $name-cam, state $dir"
}

cmd=${1:-}
[[ -n "$cmd" ]] || die "usage: testlan.sh up|down|run|info NAME ..."
shift
case $cmd in
    up)
        (($# >= 2)) || die "usage: testlan.sh up NAME CAMERAS.CONF [options]"
        check_name "$1"
        lan_up "$@"
        ;;
    down)
        (($# == 1)) || die "usage: testlan.sh down NAME"
        check_name "$1"
        lan_down "$1"
        ;;
    run)
        (($# >= 2)) || die "usage: testlan.sh run NAME CAMERAS.CONF [options] -- COMMAND"
        check_name "$1"
        name=$1
        args=()
        shift
        while (($#)) && [[ "$1" != "--" ]]; do
            args+=("$1")
            shift
        done
        [[ "${1:-}" == "--" ]] || die "run needs -- COMMAND"
        shift
        (($#)) || die "run needs a COMMAND"
        lan_up "$name" "${args[@]}"
        trap 'lan_down "$name"' EXIT
        trap 'exit 130' INT TERM HUP
        rc=0
        ip netns exec "$name-pc" "$@" || rc=$?
        exit $rc
        ;;
    info)
        (($# == 1)) || die "usage: testlan.sh info NAME"
        dir=$(state_dir "$1")
        echo "pc=$1-pc cam=$1-cam up=$1-up state=$dir record=$dir/record.log pid=$(cat "$dir/sim.pid" 2>/dev/null || echo none)"
        ;;
    *) die "unknown command $cmd" ;;
esac
