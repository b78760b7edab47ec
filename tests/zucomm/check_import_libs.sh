#!/usr/bin/env bash
# The import libraries of zucomm.dll, as a linker reads them, and what programs linked with them
# import:
#  - zucomm.lib (Microsoft's short import format): one entry per operation of zucomm.def for
#    this machine; on 32-bit Windows each binds the __stdcall name a compiler uses (_ZuGet@4)
#    to the plain exported name (name type "undecorate"), on 64-bit the plain name itself;
#  - libzucomm.dll.a (MinGW's): the same symbols, __imp_ included;
#  - each program given (linked with one of them): its import table takes from zucomm.dll
#    exactly the operations of zucomm.def, under their plain names.
# Usage: check_import_libs.sh <objdump> <llvm-readobj> <nm> <zucomm.def> <zucomm.lib>
#          <libzucomm.dll.a> <pointer size: 4|8> <program.exe>...
set -euo pipefail
objdump=$1 readobj=$2 nm=$3 def=$4 lib=$5 mingw_lib=$6 pointer_size=$7
shift 7
fail() { echo "FAIL: $*"; exit 1; }

names=$(sed 's/;.*//' "$def" | awk '/^[[:space:]]*EXPORTS[[:space:]]*$/ {on = 1; next} on && NF {print $1}' | sort)
count=$(grep -c . <<<"$names")
[ "$count" -gt 0 ] || fail "no names in $def"
# A compiler's name for an operation: _ZuGet@4 (32-bit __stdcall), ZuGet (64-bit).
if [ "$pointer_size" = 4 ]; then
  symbol_re='_%s@[0-9]+' lib_format=COFF-i386 name_type=undecorate
else
  symbol_re='%s' lib_format=COFF-x86-64 name_type=name
fi

# zucomm.lib: the machine of its first member, then one import entry per operation.
listing=$("$readobj" "$lib")
grep -q "^Format: $lib_format\$" <<<"$listing" || fail "$lib is not for $lib_format"
entries=$(awk '/^Format: COFF-import-file/ {entry = 1; type = ""; next}
  entry && /^Name type:/ {sub(/^Name type: /, ""); type = $0}
  entry && /^Symbol: __imp_/ {sub(/^Symbol: /, ""); print type, $0; entry = 0}' <<<"$listing")
[ "$(grep -c . <<<"$entries")" = "$count" ] ||
  fail "$lib has $(grep -c . <<<"$entries") import entries, zucomm.def $count operations"
nm_mingw=$("$nm" "$mingw_lib")
while IFS= read -r name; do
  # shellcheck disable=SC2059  # the pattern is the format
  symbol=$(printf "$symbol_re" "$name")
  grep -Eqx "$name_type __imp_$symbol" <<<"$entries" ||
    fail "$lib: no '$name_type' entry __imp_$symbol for $name ($(grep -E "_$name(@|\$)" <<<"$entries" || echo none))"
  grep -Eq " I __imp_$symbol\$" <<<"$nm_mingw" || fail "$mingw_lib has no __imp_$symbol for $name"
done <<<"$names"
echo "zucomm.lib, libzucomm.dll.a: $count operations, $name_type entries ($lib_format)"

for exe in "$@"; do
  imported=$("$objdump" -p "$exe" | awk '/^\tDLL Name: / {dll = $3; next}
    dll == "zucomm.dll" && /^\t[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/ {print $3}
    /^$/ {dll = ""}' | sort)
  if [ "$imported" != "$names" ]; then
    diff <(echo "$names") <(echo "$imported") | sed 's/^</in zucomm.def only:/; s/^>/imported only:/' | grep only: || true
    fail "$(basename "$exe") does not import exactly the operations of zucomm.def from zucomm.dll"
  fi
  echo "$(basename "$exe"): imports the $count operations from zucomm.dll by their plain names"
done
