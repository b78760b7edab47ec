#!/usr/bin/env bash
# The zuprogramas postinst, run as dpkg runs it but with a stand-in setcap: the install
# succeeds whether or not the file system takes the capability, tells the user how to run
# the tool when it does not, and asks for nothing but cap_net_bind_service on ZuProgramas.
# Usage: postinst_test.sh <path of packaging/postinst>
set -uo pipefail
postinst=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
failed_cases=0

fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# A setcap that records its arguments and answers as told.
make_setcap() {  # $1: exit status; $2: error text
    mkdir -p "$work/bin"
    cat >"$work/bin/setcap" <<STUB
#!/bin/sh
echo "\$*" >>"$work/setcap.calls"
[ -n "$2" ] && echo "$2" >&2
exit $1
STUB
    chmod +x "$work/bin/setcap"
}

# name | setcap: ok, fails or missing | postinst argument | setcap called? | how-to expected?
cases=(
  "capability granted|ok|configure|yes|no"
  "file system without capabilities|fails|configure|yes|yes"
  "setcap not installed|missing|configure|no|yes"
  "upgrade rolled back|ok|abort-upgrade|no|no"
  "removal rolled back|ok|abort-remove|no|no"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case_name setcap action called howto <<<"$row"
    failures_before=$failures
    rm -rf "$work/bin" "$work/setcap.calls"
    case $setcap in
        ok) make_setcap 0 "" ;;
        fails) make_setcap 1 "Failed to set capabilities on file '/usr/bin/ZuProgramas' (Operation not supported)" ;;
        missing) mkdir -p "$work/bin" ;;
    esac
    # No sbin folder on the path: the only setcap is the stand-in.
    PATH="$work/bin:/usr/bin:/bin" sh "$postinst" "$action" 2>"$work/stderr" >"$work/stdout"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    if [ "$called" = yes ]; then
        calls=$(cat "$work/setcap.calls" 2>/dev/null)
        [ "$calls" = "cap_net_bind_service=ep /usr/bin/ZuProgramas" ] ||
            fail "setcap called with '$calls'"
    elif [ -s "$work/setcap.calls" ]; then
        fail "setcap called: $(cat "$work/setcap.calls")"
    fi
    if [ "$howto" = yes ]; then
        grep -q "ZuProgramas is installed" "$work/stderr" || fail "no word that the install went on"
        grep -q "start it as root" "$work/stderr" || fail "no word on how to open port 1001"
        grep -q "ZUCOMM_PORT=" "$work/stderr" || fail "no word on another port"
    elif grep -q "cap_net_bind_service" "$work/stderr"; then
        fail "unexpected warning: $(cat "$work/stderr")"
    fi
    [ -s "$work/stdout" ] && fail "wrote to standard output: $(cat "$work/stdout")"
    if [ "$failures" -eq "$failures_before" ]; then passed=$((passed + 1)); else
        failed_cases=$((failed_cases + 1)); fi
done
echo "$passed passed, $failed_cases failed"
[ "$failed_cases" -eq 0 ]
