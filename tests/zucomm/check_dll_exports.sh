#!/usr/bin/env bash
# The export table of zucomm.dll holds exactly the operations declared in zucomm.h, under their
# plain names: nothing of Asio, the protocol or the C++ runtime.
# Usage: check_dll_exports.sh <objdump> <zucomm.dll> <zucomm.h>
set -euo pipefail
objdump=$1 dll=$2 header=$3
declared=$(sed -n 's/.*ZUCOMM_CALL \([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
exported=$("$objdump" -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] \(.*\)$/\1/p' | sort)
echo "$(echo "$exported" | grep -c .) names exported, $(echo "$declared" | grep -c .) declared"
if [ "$declared" != "$exported" ]; then
  diff <(echo "$declared") <(echo "$exported") | sed 's/^</declared only:/; s/^>/exported only:/' | grep only:
  exit 1
fi
echo "$exported" | tr '\n' ' '; echo
