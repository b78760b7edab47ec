#!/usr/bin/env bash
# The test mains and ./test's list of what a run did not check, end to end: two sample
# programs (GoogleTest, QtTest) whose cases pass, skip or fail as their arguments choose must
# exit 0 when all ran, 77 with a "Skipped: <case>: <reason>" line when something was skipped
# and nothing failed, and a failure otherwise; CTest then shows the 77 as skipped, and
# cmake/skips.sh names the test and the reason.
# Usage: runner_test.sh <GoogleTest sample> <QtTest sample> <cmake/skips.sh> [emulator]
#   emulator: what runs the samples, e.g. wine for a Windows build; empty: they run themselves
set -uo pipefail
gsample=$1 qsample=$2 skips=$3
run=()
if [ -n "${4:-}" ]; then run=("$4"); fi
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check <what> <expected status> <skip lines expected, one per line, or ""> <command...>
check() {
  local what=$1 expected=$2 lines=$3
  shift 3
  local status=0
  "$@" >"$work/out" 2>&1 || status=$?
  [ "$status" = "$expected" ] || fail "$what: exit $status, not $expected"
  local got
  got=$(grep '^Skipped: ' "$work/out" | tr -d '\r')
  [ "$got" = "$lines" ] || fail "$what: skip lines '$got', not '$lines'"
  [ "$failures" = 0 ] || { cat "$work/out"; exit 1; }
  echo "ok: $what"
}

reason="needs a tool this machine lacks"
check "GoogleTest, all passed" 0 "" "${run[@]}" "$gsample" --gtest_filter=Sample.Passes
check "GoogleTest, one skipped" 77 "Skipped: Sample.Skips: $reason" \
  "${run[@]}" "$gsample" --gtest_filter=Sample.Passes:Sample.Skips
check "GoogleTest, one skipped and one failed" 1 "" \
  "${run[@]}" "$gsample" --gtest_filter=Sample.Skips:Sample.Fails
check "QtTest, all passed" 0 "" "${run[@]}" "$qsample" passes
check "QtTest, one skipped" 77 "Skipped: SampleTest::skips(): $reason" \
  "${run[@]}" "$qsample" passes skips
check "QtTest, one skipped and one failed" 1 "" "${run[@]}" "$qsample" skips fails
check "QtTest, 77 failed" 1 "" "${run[@]}" "$qsample" failsSeventySevenTimes

# A failure's message reaches the captured output (Windows' QtTest writes nothing to a pipe or a
# file by itself).
"${run[@]}" "$qsample" fails >"$work/out" 2>&1
grep -q 'FAIL!  : SampleTest::fails() fails on purpose' "$work/out" ||
  fail "QtTest's failure message is not in the captured output: $(cat "$work/out")"

# Through CTest, as the helpers register them, and into ./test's closing list.
cat >"$work/CTestTestfile.cmake" <<CTEST
add_test(gtest_sample ${run[*]} "$gsample" --gtest_filter=Sample.Passes:Sample.Skips)
add_test(qtest_sample ${run[*]} "$qsample" passes skips)
add_test(passing_sample ${run[*]} "$gsample" --gtest_filter=Sample.Passes)
set_tests_properties(gtest_sample qtest_sample passing_sample PROPERTIES SKIP_RETURN_CODE 77)
CTEST
# shellcheck source=/dev/null
source "$skips"
export ZU_SKIP_LOG=$work/skips.log
: >"$ZU_SKIP_LOG"
zu_ctest "$work" "sample build" >"$work/ctest.out" 2>&1 || fail "ctest failed"
grep -q 'gtest_sample .*Skipped' "$work/ctest.out" || fail "CTest does not show gtest_sample as skipped"
grep -q 'qtest_sample .*Skipped' "$work/ctest.out" || fail "CTest does not show qtest_sample as skipped"
grep -q 'passing_sample .*Passed' "$work/ctest.out" || fail "CTest does not show passing_sample as passed"
expected="sample build: test gtest_sample: Sample.Skips: $reason
sample build: test qtest_sample: SampleTest::skips(): $reason"
[ "$(cat "$ZU_SKIP_LOG")" = "$expected" ] || fail "the closing list reads '$(cat "$ZU_SKIP_LOG")'"
[ "$failures" = 0 ] || { cat "$work/ctest.out"; exit 1; }
echo "ok: CTest shows the skipped samples as skipped, and ./test's list names them and why"
