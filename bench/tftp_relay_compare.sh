#!/bin/sh
# Upload throughput at 0 ms and at a 5 ms round trip, side by side in one run:
#   tftp-hpa -> tftpd-hpa, zutftp -> tftpd-hpa, zutftp -> zuemu (all options),
#   zutftp -> zuemu refusing every option (an older terminal), and tftp-hpa -> the same
#   (the last column compares every row with the first of its group)
# for a 1 MB and a 10 MB file. The round trip comes from bench/udp_delay_relay (this kernel
# has no netem): a fixed delay each way on 127.0.0.1. At 0 ms the client talks to the server
# directly. Times are medians of 5 runs at 0 ms, single runs otherwise (ZU_TFTP_REPEAT=N: medians
# of N there too). Needs root (tftpd-hpa changes its root) and tftpd-hpa + tftp-hpa installed.
#   bench/tftp_relay_compare.sh [build dir] [round trips in ms, default "0 5"] [sizes in MB]
set -eu

BUILD=${1:-$(dirname "$0")/../build}
RTTS=${2:-"0 5"}
SIZES=${3:-"1 10"}
ZUTFTP=$BUILD/bin/zutftp
ZUEMU=$BUILD/bin/zuemu
RELAY=$BUILD/bin/udp_delay_relay
for p in "$ZUTFTP" "$ZUEMU" "$RELAY"; do
    [ -x "$p" ] || { echo "$p not found (build with -DZU_BUILD_BENCH=ON)" >&2; exit 1; }
done
[ -x /usr/sbin/in.tftpd ] || { echo "tftpd-hpa is not installed" >&2; exit 1; }
command -v tftp >/dev/null 2>&1 || { echo "tftp-hpa is not installed" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_bound() {  # port: wait (at most 5 s) until something holds the UDP port
    tries=0
    while python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 50 ] || { echo "nothing listens on $1" >&2; exit 1; }
        sleep 0.1
    done
}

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
via_relay() {  # server port, rtt ms
    PORT=$1
    [ "$2" = 0 ] && return
    RELAYS=$((RELAYS + 1))
    out="$WORK/relay.$RELAYS"  # a new file each time: an old one would give an old port
    "$RELAY" --server-port "$1" --delay-us $(($2 * 500)) --max-seconds 1800 > "$out" 2>&1 &
    PIDS="$PIDS $!"
    tries=0
    while [ ! -s "$out" ]; do
        tries=$((tries + 1)); [ "$tries" -lt 50 ] || { echo "relay did not start" >&2; exit 1; }
        sleep 0.1
    done
    PORT=$(head -n 1 "$out")
}

RELAYS=0
now() { date +%s.%N; }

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

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load:$(uptime | sed 's/.*load average//')"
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
