#!/usr/bin/env bash
# The layer check on small trees of its own: an include its folder's line allows passes, one
# it does not allow fails with the file, line, include and rule named, and a table that does
# not match the tree is refused before any include is read.
# Usage: layer_check_test.sh <path of cmake/layer-check.sh>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# A tree of three layers, lowest first, and the table that draws them.
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/cmake" "$work/tree/base" "$work/tree/mid/sub" "$work/tree/top" \
        "$work/tree/tests/base" "$work/tree/tests/support" "$work/tree/tests/mid"
    cat >"$work/tree/cmake/layers.txt" <<'TABLE'
# lowest first
base:
mid/sub:   base
mid:       base/Api.h   # one header of base, not the whole folder
top:       mid base
tests/support: base
tests/*:   base mid
           tests/support
tests/mid: tests/* tests/base
TABLE
    printf '#pragma once\n' >"$work/tree/base/Api.h"
    printf '#pragma once\n' >"$work/tree/base/Detail.h"
    printf '#pragma once\n' >"$work/tree/mid/sub/Part.h"
    printf '#pragma once\n#include "base/Api.h"\n#include "Mid.h"\n' >"$work/tree/mid/Mid.h"
    printf '#include "mid/Mid.h"\n#include "base/Detail.h"\n' >"$work/tree/top/Top.cpp"
    printf '#pragma once\n#include "base/Api.h"\n' >"$work/tree/tests/support/Helper.h"
    printf '#include "tests/support/Helper.h"\n#include "Test.moc"\n' >"$work/tree/tests/base/Test.cpp"
    printf '#include "tests/base/Test.cpp"\n#include "mid/Mid.h"\n' >"$work/tree/tests/mid/MidTest.cpp"
}

# Runs the check on the tree; $1: the exit status expected. The output goes to $work/out.
run_check() {
    bash "$check" "$work/tree" >"$work/out" 2>&1
    local status=$?
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; output:$(printf '\n%s' "$(cat "$work/out")")"
}
expect_line() { grep -qxF -- "$1" "$work/out" || fail "no line \"$1\" in:$(printf '\n%s' "$(cat "$work/out")")"; }
expect_no() { ! grep -qF -- "$1" "$work/out" || fail "\"$1\" should not be reported"; }

# name | file to add (path:line 1 text) | exit status | line expected in the output
cases_table=(
  "every include allowed|||0|Layers: all 9 includes of 8 files follow cmake/layers.txt."
  "a lower folder includes a higher one|base/Bad.cpp|#include \"top/Top.h\"|1|base/Bad.cpp:2: #include \"top/Top.h\": base may not include top (cmake/layers.txt: base: nothing but itself)"
  "a header the line does not name|mid/Bad.cpp|#include \"base/Detail.h\"|1|mid/Bad.cpp:2: #include \"base/Detail.h\": mid may not include base (cmake/layers.txt: mid: base/Api.h)"
  "a sub-folder with a line of its own is not its parent|base/Bad.cpp|#include \"mid/sub/Part.h\"|1|base/Bad.cpp:2: #include \"mid/sub/Part.h\": base may not include mid/sub (cmake/layers.txt: base: nothing but itself)"
  "a parent does not reach into its sub-folder|mid/Bad.cpp|#include \"mid/sub/Part.h\"|1|mid/Bad.cpp:2: #include \"mid/sub/Part.h\": mid may not include mid/sub (cmake/layers.txt: mid: base/Api.h)"
  "a test folder reaches into another|tests/base/Bad.cpp|#include \"tests/mid/MidTest.cpp\"|1|tests/base/Bad.cpp:2: #include \"tests/mid/MidTest.cpp\": tests/base may not include tests/mid (cmake/layers.txt: tests/*: base mid tests/support)"
  "a test folder not in the table|tests/top/Bad.cpp|#include \"top/Top.h\"|1|tests/top/Bad.cpp:2: #include \"top/Top.h\": tests/top may not include top (cmake/layers.txt: tests/*: base mid tests/support)"
  "an include into no folder of the table|top/Bad.cpp|#include \"vendor/lib.h\"|1|top/Bad.cpp:2: #include \"vendor/lib.h\": points into no folder of cmake/layers.txt"
  "a bare name that is not beside the file|top/Bad.cpp|#include \"Api.h\"|1|top/Bad.cpp:2: #include \"Api.h\": no such header beside the file; name a header from the top of the tree"
  "build folders are not read|build-x/base/Bad.cpp|#include \"top/Top.h\"|0|Layers: all 9 includes of 8 files follow cmake/layers.txt."
)
for row in "${cases_table[@]}"; do
    IFS='|' read -r case_name file text status line <<<"$row"
    cases=$((cases + 1))
    make_tree
    if [ -n "$file" ]; then
        mkdir -p "$work/tree/$(dirname "$file")"
        printf '// a comment\n%s\n' "$text" >"$work/tree/$file"
    fi
    run_check "$status"
    expect_line "$line"
    # The allowed includes of the tree are never reported.
    expect_no "top/Top.cpp:1:"
    expect_no "tests/mid/MidTest.cpp:1:"
done

# A table that does not match the tree: exit 2 and the table's line named.
# name | sed command on the table | line expected
table_cases=(
  "a line names a folder below it|s/^base:.*/base: top/|cmake/layers.txt:2: base: top is not on a line above this one (lowest layer first)"
  "a folder that is not there|s/^top: .*/top: mid base gone/|cmake/layers.txt:5: top: gone is no folder here"
  "a header that is not there|s#base/Api.h#base/Gone.h#|cmake/layers.txt:4: mid: base/Gone.h is no file here"
  "a folder twice|\$a top: base|cmake/layers.txt:10: top has a line already"
  "a file in no folder of the table|/^top:/d|top/Top.cpp: in no folder of cmake/layers.txt; give its folder a line there"
)
for row in "${table_cases[@]}"; do
    IFS='|' read -r case_name edit line <<<"$row"
    cases=$((cases + 1))
    make_tree
    sed -i "$edit" "$work/tree/cmake/layers.txt"
    run_check 2
    expect_line "$line"
done

echo "$cases cases, $failures failures"
[ "$failures" -eq 0 ]
