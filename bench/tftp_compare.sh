#!/bin/sh
# Upload time of a 10 MB file over loopback: zutftp next to tftp-hpa's client, same server
# (tftpd-hpa on 127.0.0.1), same file, same run. Needs root (tftpd-hpa changes its root).
#   bench/tftp_compare.sh [path/to/zutftp] [runs]
set -eu

ZUTFTP=${1:-$(dirname "$0")/../build/bin/zutftp}
RUNS=${2:-3}
SIZE_MB=10

[ -x "$ZUTFTP" ] || { echo "zutftp not found at $ZUTFTP (build it first)" >&2; exit 1; }
[ -x /usr/sbin/in.tftpd ] || { echo "tftpd-hpa is not installed" >&2; exit 1; }
HAVE_TFTP=1
command -v tftp >/dev/null 2>&1 || HAVE_TFTP=0

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

mkdir "$WORK/upload"
head -c $((SIZE_MB * 1024 * 1024)) /dev/urandom > "$WORK/firmware.bin"
PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/sbin/in.tftpd --foreground --address "127.0.0.1:$PORT" --create --secure --user root \
    "$WORK/upload" &
SERVER_PID=$!
# Wait (at most 5 s) until the server holds its port.
tries=0
while python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", int(sys.argv[1])))' "$PORT" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || { echo "tftpd-hpa did not start" >&2; exit 1; }
    sleep 0.1
done

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

run_one() {  # name, command...
    name=$1; shift
    rm -f "$WORK/upload/firmware.bin"
    t0=$(now)
    "$@" > "$WORK/out.txt" 2>/dev/null || true
    t1=$(now)
    if cmp -s "$WORK/firmware.bin" "$WORK/upload/firmware.bin"; then ok=ok; else ok=DIFFERS; fi
    printf '%-8s %6.3f s  %s  %s\n' "$name" "$(elapsed "$t0" "$t1")" "$ok" "$(head -n 1 "$WORK/out.txt")"
}

echo "file: $SIZE_MB MiB, server: tftpd-hpa on 127.0.0.1:$PORT, runs: $RUNS"
i=1
while [ "$i" -le "$RUNS" ]; do
    run_one zutftp "$ZUTFTP" -p "$PORT" -i 127.0.0.1 put "$WORK/firmware.bin"
    if [ "$HAVE_TFTP" = 1 ]; then
        (cd "$WORK" && run_one tftp tftp -m octet 127.0.0.1 "$PORT" -c put firmware.bin)
    else
        echo "tftp     (tftp-hpa's client is not installed; apt-get install tftp-hpa to compare)"
    fi
    i=$((i + 1))
done
