#!/bin/bash
# TFTP upload times side by side, through bench/udp_delay_relay (this kernel has no netem): a
# fixed delay each way on 127.0.0.1, and for the lossy rows a seeded share of the datagrams
# dropped. Four sections, chosen with ZU_TFTP_SECTIONS (default "base loss dataloss slow"):
#
#   base   1 MB and 10 MB at 0 ms and a 5 ms round trip: tftp-hpa -> tftpd-hpa,
#          zutftp -> tftpd-hpa, zutftp -> zuemu (all options), zutftp -> zuemu refusing every
#          option (an older terminal), tftp-hpa -> the same; medians of 5 runs at 0 ms (the
#          client talks to the server directly), single runs otherwise (ZU_TFTP_REPEAT=N: N).
#   loss   1 MB at a 5 ms round trip with 0, 1, 2 and 5 % of the datagrams lost in each
#          direction (ZU_TFTP_LOSSES, default "1 2 5"): zutftp -> zuemu (all options),
#          zutftp -> tftpd-hpa, tftp-hpa -> tftpd-hpa, zutftp -> zuemu --tftp-no-blksize
#          --tftp-no-windowsize; the median over the seeds ZU_TFTP_SEEDS (default "1 2 3").
#   dataloss  300,000 bytes at a 5 ms round trip, 2 % of the DATA towards the server lost (none
#          back): tftp-hpa and zutftp -> zuemu ignoring every option, zutftp -> zuemu with all;
#          the same seeds. ("issue", its former name, still picks it.)
#   slow   300,000 bytes at a 5 ms round trip, 0, 2 and 5 % of the DATA towards the server lost
#          (ZU_TFTP_SLOW_LOSSES): zutftp -> zuemu playing a slow loader (--tftp-answer-delay 5
#          --tftp-ack-out-of-order: 5 ms over each answer, reading nothing meanwhile, and an ACK
#          for every block out of order), and zutftp -> zuemu as it is; the same seeds.
#
# Every lossy row also gives the DATA packets the client sent (counted by the relay).
#
# Every upload's bytes are compared with the file. A lossy run is cut after ZU_TFTP_CAP seconds
# (default 900) and then reported as "> CAP s"; tftp-hpa waits seconds for each loss, so its
# rows run in the background while the zutftp rows run one at a time, and each lossy run gets
# servers and a relay of its own on ports the system assigns. Needs root (tftpd-hpa changes its
# root), tftpd-hpa and tftp-hpa (installed here when missing, as root; the slow section alone
# needs neither). ZU_TFTP_SKIP_HPA=1 leaves out tftp-hpa's own lossy rows (the loss and dataloss
# sections), for a machine without it: the other rows then have no "tftp-hpa / this".
#   bench/tftp_relay_compare.sh [build dir] [round trips in ms, default "0 5"] [sizes in MB]
set -eu

source "$(cd "$(dirname "$0")/.." && pwd)/cmake/shell-helpers.sh"
BUILD=${1:-$(dirname "$0")/../build}
RTTS=${2:-"0 5"}
SIZES=${3:-"1 10"}
SECTIONS=${ZU_TFTP_SECTIONS:-"base loss dataloss slow"}
SECTIONS=$(echo "$SECTIONS" | sed 's/\<issue\>/dataloss/g')
SLOW_LOSSES=${ZU_TFTP_SLOW_LOSSES:-"2 5"}
LOSSES=${ZU_TFTP_LOSSES:-"1 2 5"}
SEEDS=${ZU_TFTP_SEEDS:-"1 2 3"}
CAP=${ZU_TFTP_CAP:-900}
ZUTFTP=$BUILD/bin/zutftp
ZUEMU=$BUILD/bin/zuemu
RELAY=$BUILD/bin/udp_delay_relay
for p in "$ZUTFTP" "$ZUEMU" "$RELAY"; do
    [ -x "$p" ] || { echo "$p not found (build with -DZU_BUILD_BENCH=ON)" >&2; exit 1; }
done
SKIP_HPA=${ZU_TFTP_SKIP_HPA:-0}
NEEDS_HPA='base|loss|dataloss'
[ "$SKIP_HPA" = 1 ] && NEEDS_HPA='base'
if echo "$SECTIONS" | grep -qwE "$NEEDS_HPA" &&
    { ! command -v tftp >/dev/null 2>&1 || [ ! -x /usr/sbin/in.tftpd ]; }; then
    [ "$(id -u)" = 0 ] || { echo "tftp-hpa and tftpd-hpa are needed (apt-get install)" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        tftp-hpa tftpd-hpa >/dev/null
fi

WORK=$(mktemp -d)
PIDS=
cleanup() {
    # The servers and relays of lossy runs still going, then everything started here.
    [ -f "$WORK/pids" ] && for p in $(cat "$WORK/pids"); do kill "$p" 2>/dev/null || true; done
    for p in $PIDS; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
udp_port_held() {  # port: whether something holds the UDP port (it cannot be bound)
    ! python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}
wait_bound() {  # port: wait (at most 5 s) until something holds the UDP port
    zu_wait_for 50 udp_port_held "$1" || { echo "nothing listens on $1" >&2; return 1; }
}
wait_file() {  # file: wait (at most 5 s) until it has something in it
    zu_wait_for 50 test -s "$1" || { echo "$1 stayed empty" >&2; return 1; }
}
now() { date +%s.%N; }

# Starts a relay towards a server port; prints "pid port". Arguments after the port go to it.
start_relay() {  # out file, server port, relay options...
    out=$1 port=$2; shift 2
    "$RELAY" --server-port "$port" "$@" --max-seconds $((CAP + 600)) > "$out" 2>&1 &
    pid=$!
    wait_file "$out"
    echo "$pid $(head -n 1 "$out")"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load:$(uptime | sed 's/.*load average//')"

# ---------------------------------------------------------------------------------------------
# base: the servers stay up for the whole section.
if echo "$SECTIONS" | grep -qw base; then
    mkdir "$WORK/upload"
    HPA_PORT=$(free_port)
    /usr/sbin/in.tftpd --foreground --address "127.0.0.1:$HPA_PORT" --create --secure --user root \
        "$WORK/upload" &
    PIDS="$PIDS $!"
    EMU_PORT=$(free_port)
    "$ZUEMU" --firmware-mode --tftp-listen "127.0.0.1:$EMU_PORT" --tftp-save "$WORK/emu.bin" \
        --print none > "$WORK/emu.log" 2>&1 &
    PIDS="$PIDS $!"
    OLD_PORT=$(free_port)
    "$ZUEMU" --firmware-mode --tftp-listen "127.0.0.1:$OLD_PORT" --tftp-save "$WORK/old.bin" \
        --tftp-no-blksize --tftp-no-tsize --tftp-no-windowsize --print none > "$WORK/old.log" 2>&1 &
    PIDS="$PIDS $!"
    for p in $HPA_PORT $EMU_PORT $OLD_PORT; do wait_bound "$p"; done

    # Sets PORT to where a client reaches a server port at a round trip (ms): the server itself
    # at 0 ms, else a relay started here (not in a subshell, so cleanup knows its process).
    RELAYS=0
    via_relay() {  # server port, rtt ms
        PORT=$1
        [ "$2" = 0 ] && return
        RELAYS=$((RELAYS + 1))
        out="$WORK/relay.$RELAYS"  # a new file each time: an old one would give an old port
        "$RELAY" --server-port "$1" --delay-us $(($2 * 500)) --max-seconds 1800 > "$out" 2>&1 &
        PIDS="$PIDS $!"
        wait_file "$out"
        PORT=$(head -n 1 "$out")
    }

    # name, file, where the server writes it, baseline seconds (or -), command...
    # Runs the upload REPEAT times and reports the median time; every run's bytes are compared.
    run_one() {
        name=$1 file=$2 written=$3 base=$4; shift 4
        ok=ok
        : > "$WORK/times"
        i=0
        while [ "$i" -lt "$REPEAT" ]; do
            rm -f "$written"
            t0=$(now)
            "$@" > "$WORK/out.txt" 2>/dev/null || true
            t1=$(now)
            cmp -s "$file" "$written" || ok="DIFFERS ($(head -n 1 "$WORK/out.txt"))"
            echo "$t1 - $t0" | bc -l >> "$WORK/times"
            i=$((i + 1))
        done
        secs=$(sort -n "$WORK/times" | sed -n "$(( (REPEAT + 1) / 2 ))p")
        bytes=$(stat -c %s "$file")
        rate=$(echo "$bytes / $secs / 1000000" | bc -l)
        if [ "$base" = - ]; then ratio="1.00"; else ratio=$(echo "$base / $secs" | bc -l); fi
        printf '| %s | %s | %s | %.3f | %.2f | %.2fx | %s |\n' \
            "$RTT" "${SIZE}MB" "$name" "$secs" "$rate" "$ratio" "$ok"
        echo "$secs" > "$WORK/last"
    }

    echo
    echo "Without loss"
    echo
    echo "| RTT ms | file | client -> server | s (median) | MB/s | vs tftp-hpa | bytes |"
    echo "|---|---|---|---|---|---|---|"
    for SIZE in $SIZES; do
        head -c $((SIZE * 1000000)) /dev/urandom > "$WORK/firmware.bin"
        for RTT in $RTTS; do
            # Short runs at 0 ms are mostly scheduling noise: take the median of 5.
            # At a round trip a run is long and steady: one each, unless ZU_TFTP_REPEAT asks more.
            if [ "$RTT" = 0 ]; then REPEAT=5; else REPEAT=${ZU_TFTP_REPEAT:-1}; fi
            via_relay "$HPA_PORT" "$RTT"; HPA=$PORT
            via_relay "$EMU_PORT" "$RTT"; EMU=$PORT
            via_relay "$OLD_PORT" "$RTT"; OLD=$PORT
            (cd "$WORK" && run_one "tftp-hpa -> tftpd-hpa" firmware.bin upload/firmware.bin - \
                tftp -m octet 127.0.0.1 "$HPA" -c put firmware.bin)
            BASE=$(cat "$WORK/last")  # the baseline of the other rows
            run_one "zutftp -> tftpd-hpa" "$WORK/firmware.bin" "$WORK/upload/firmware.bin" "$BASE" \
                "$ZUTFTP" -p "$HPA" -i 127.0.0.1 put "$WORK/firmware.bin"
            run_one "zutftp -> zuemu, all options" "$WORK/firmware.bin" "$WORK/emu.bin" "$BASE" \
                "$ZUTFTP" -p "$EMU" -i 127.0.0.1 put "$WORK/firmware.bin"
            run_one "zutftp -> zuemu, options refused" "$WORK/firmware.bin" "$WORK/old.bin" "$BASE" \
                "$ZUTFTP" -p "$OLD" -i 127.0.0.1 put "$WORK/firmware.bin"
            # The same refusing server with tftp-hpa's client, for a like-for-like comparison.
            (cd "$WORK" && run_one "tftp-hpa -> zuemu, options refused" firmware.bin old.bin "$BASE" \
                tftp -m octet 127.0.0.1 "$OLD" -c put firmware.bin)
        done
    done
fi

# ---------------------------------------------------------------------------------------------
# One lossy upload with servers and a relay of its own, so runs can overlap:
#   lossy_run RESULTS ROW FILE LOSS_UP LOSS_DOWN SEED
# appends "ROW|LOSS_UP|LOSS_DOWN|SEED|seconds|DATA packets|status" to RESULTS. Rows: emu
# (zuemu, all options), emu-lockstep (zuemu --tftp-no-blksize --tftp-no-windowsize), emu-none
# (zuemu with no option), emu-slow (zuemu playing a slow loader that ACKs every block out of
# order), hpa (tftpd-hpa); the client is tftp-hpa for rows named hpa-client-*, else zutftp.
lossy_run() {
    results=$1 row=$2 file=$3 up=$4 down=$5 seed=$6
    dir=$(mktemp -d "$WORK/run.XXXXXX")
    client=zutftp
    server=$row
    case $row in hpa-client-*) client=tftp-hpa; server=${row#hpa-client-} ;; esac
    port=$(free_port)
    case $server in
        hpa)
            mkdir "$dir/upload"
            /usr/sbin/in.tftpd --foreground --address "127.0.0.1:$port" --create --secure \
                --user root "$dir/upload" &
            written="$dir/upload/$(basename "$file")" ;;
        emu|emu-lockstep|emu-none|emu-slow)
            flags=
            [ "$server" = emu-lockstep ] && flags="--tftp-no-blksize --tftp-no-windowsize"
            [ "$server" = emu-none ] && flags="--tftp-no-blksize --tftp-no-tsize --tftp-no-windowsize"
            [ "$server" = emu-slow ] && flags="--tftp-answer-delay 5 --tftp-ack-out-of-order"
            # shellcheck disable=SC2086
            "$ZUEMU" --firmware-mode --tftp-listen "127.0.0.1:$port" --tftp-save "$dir/emu.bin" \
                $flags --print none > "$dir/emu.log" 2>&1 &
            written="$dir/emu.bin" ;;
    esac
    server_pid=$!
    echo "$server_pid" >> "$WORK/pids"
    wait_bound "$port"
    # shellcheck disable=SC2046
    set -- $(start_relay "$dir/relay.log" "$port" --delay-us 2500 --loss-up "$up" \
        --loss-down "$down" --seed "$seed")
    relay_pid=$1 relay_port=$2
    echo "$relay_pid" >> "$WORK/pids"
    t0=$(now)
    status=ok
    if [ "$client" = tftp-hpa ]; then
        (cd "$(dirname "$file")" && timeout "$CAP" tftp -m octet 127.0.0.1 "$relay_port" \
            -c put "$(basename "$file")") > "$dir/out.txt" 2>&1 || status=failed
    else
        timeout "$CAP" "$ZUTFTP" -p "$relay_port" -i 127.0.0.1 put "$file" \
            > "$dir/out.txt" 2> "$dir/err.txt" || status=failed
    fi
    t1=$(now)
    secs=$(echo "$t1 - $t0" | bc -l)
    # tftp-hpa's and zuemu's last word may lag the client's exit a little.
    sleep 0.3
    if [ "$(echo "$secs >= $CAP" | bc -l)" = 1 ]; then
        status=capped
    elif ! cmp -s "$file" "$written"; then
        status="DIFFERS ($(head -n 1 "$dir/out.txt"))"
    fi
    kill "$relay_pid" "$server_pid" 2>/dev/null || true
    wait "$relay_pid" "$server_pid" 2>/dev/null || true
    data=$(sed -n 's/^udp_delay_relay: \([0-9]*\) DATA packets.*/\1/p' "$dir/relay.log")
    echo "$row|$up|$down|$seed|$secs|${data:--}|$status" >> "$results"
    rm -rf "$dir"
}

# Prints the table of a results file: per row and loss, the median over the seeds, the ratio to
# the row's own loss-free median, the baseline row's (tftp-hpa) median at that loss over it, and
# the DATA packets the client sent (median, each seed).
summarize() {  # results file, baseline row, rows in order (label=row)...
    results=$1 baseline=$2; shift 2
    python3 - "$results" "$CAP" "$baseline" "$@" <<'EOF'
import collections, statistics, sys
path, cap, baseline, order = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
runs = collections.defaultdict(list)
packets = collections.defaultdict(list)
for line in open(path):
    row, up, down, seed, secs, data, status = line.rstrip("\n").split("|", 6)
    key = (row, up, down)
    runs[key].append((float(secs), status, seed))
    packets[key].append((int(seed), data))
def median(key):
    return statistics.median(s for s, _, _ in runs[key]) if runs.get(key) else None
labels = dict(o.split("=", 1)[::-1] for o in order)
rows = [o.split("=", 1)[1] for o in order]
losses = sorted({(k[1], k[2]) for k in runs}, key=lambda l: (float(l[0]), float(l[1])))
print("| client -> server | loss up/down % | s, median (each seed) | x own loss-free | tftp-hpa / this | DATA sent, median (each seed) | bytes |")
print("|---|---|---|---|---|---|---|")
for row in rows:
    clean = median((row, "0", "0"))
    for up, down in losses:
        key = (row, up, down)
        if key not in runs:
            continue
        m = median(key)
        each = ", ".join(("> %.0f" % s) if st == "capped" else "%.3f" % s
                         for s, st, _ in sorted(runs[key], key=lambda r: int(r[2])))
        capped = any(st == "capped" for _, st, _ in runs[key])
        ms = ("> %.0f" % m) if capped and m >= cap else "%.3f" % m
        own = "%.2f" % (m / clean) if clean else "-"
        hpa = median((baseline, up, down))
        hpa_capped = any(st == "capped" for _, st, _ in runs.get((baseline, up, down), []))
        vs = "-" if hpa is None or row == baseline else \
            ("%s%.1fx" % (">" if hpa_capped else "", hpa / m))
        status = ", ".join(sorted({st for _, st, _ in runs[key]}))
        counts = [d for _, d in sorted(packets[key])]
        known = [int(d) for d in counts if d.isdigit()]
        sent = "%d (%s)" % (statistics.median_low(known), ", ".join(counts)) if known else "-"
        print("| %s | %s/%s | %s (%s) | %s | %s | %s | %s |" % (labels[row], up, down, ms, each, own, vs, sent, status))
EOF
}

# ---------------------------------------------------------------------------------------------
if echo "$SECTIONS" | grep -qw loss; then
    head -c 1000000 /dev/urandom > "$WORK/loss.bin"
    RESULTS=$WORK/loss.results
    : > "$RESULTS"
    echo
    echo "1 MB at a 5 ms round trip, the same share lost each way (seeds: $SEEDS; cap ${CAP} s)"
    echo
    # tftp-hpa first, in the background: a loss costs it seconds.
    BACKGROUND=
    for loss in 0 $LOSSES; do
        for seed in $SEEDS; do
            [ "$SKIP_HPA" = 1 ] && continue
            lossy_run "$RESULTS" hpa-client-hpa "$WORK/loss.bin" "$loss" "$loss" "$seed" &
            BACKGROUND="$BACKGROUND $!"
        done
    done
    PIDS="$PIDS $BACKGROUND"
    # One seed at a time through every row and loss, so that a change in the machine's load
    # falls on all of them alike rather than on one row.
    for seed in $SEEDS; do
        for row in emu hpa emu-lockstep; do
            for loss in 0 $LOSSES; do
                lossy_run "$RESULTS" "$row" "$WORK/loss.bin" "$loss" "$loss" "$seed"
            done
        done
    done
    for p in $BACKGROUND; do wait "$p" || true; done
    summarize "$RESULTS" hpa-client-hpa "zutftp -> zuemu, all options=emu" "zutftp -> tftpd-hpa=hpa" \
        "tftp-hpa -> tftpd-hpa=hpa-client-hpa" \
        "zutftp -> zuemu --tftp-no-blksize --tftp-no-windowsize=emu-lockstep"
    echo "(load after: $(uptime | sed 's/.*load average: //'))"
fi

# ---------------------------------------------------------------------------------------------
if echo "$SECTIONS" | grep -qw dataloss; then
    head -c 300000 /dev/urandom > "$WORK/dataloss.bin"
    RESULTS=$WORK/dataloss.results
    : > "$RESULTS"
    echo
    echo "300,000 bytes at a 5 ms round trip, 2 % of the DATA towards the server lost (seeds: $SEEDS)"
    echo
    BACKGROUND=
    for loss in 0 2; do
        for seed in $SEEDS; do
            [ "$SKIP_HPA" = 1 ] && continue
            lossy_run "$RESULTS" hpa-client-emu-none "$WORK/dataloss.bin" "$loss" 0 "$seed" &
            BACKGROUND="$BACKGROUND $!"
        done
    done
    PIDS="$PIDS $BACKGROUND"
    for seed in $SEEDS; do
        for row in emu-none emu; do
            for loss in 0 2; do
                lossy_run "$RESULTS" "$row" "$WORK/dataloss.bin" "$loss" 0 "$seed"
            done
        done
    done
    for p in $BACKGROUND; do wait "$p" || true; done
    summarize "$RESULTS" hpa-client-emu-none "tftp-hpa -> zuemu ignoring options=hpa-client-emu-none" \
        "zutftp -> zuemu ignoring options=emu-none" "zutftp -> zuemu, blksize 1428 + windowsize 16=emu"
    echo "(load after: $(uptime | sed 's/.*load average: //'))"
fi

# ---------------------------------------------------------------------------------------------
if echo "$SECTIONS" | grep -qw slow; then
    head -c 300000 /dev/urandom > "$WORK/slow.bin"
    RESULTS=$WORK/slow.results
    : > "$RESULTS"
    echo
    echo "300,000 bytes (211 blocks of 1428) at a 5 ms round trip to a slow loader, 0 % and" \
        "${SLOW_LOSSES// /, } % of the DATA towards the server lost (seeds: $SEEDS)"
    echo
    for seed in $SEEDS; do
        for row in emu-slow emu; do
            for loss in 0 $SLOW_LOSSES; do
                lossy_run "$RESULTS" "$row" "$WORK/slow.bin" "$loss" 0 "$seed"
            done
        done
    done
    summarize "$RESULTS" none \
        "zutftp -> zuemu --tftp-answer-delay 5 --tftp-ack-out-of-order=emu-slow" \
        "zutftp -> zuemu=emu"
    echo "(load after: $(uptime | sed 's/.*load average: //'))"
fi
