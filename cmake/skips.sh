# What a run of ./test did not check. A stage (or part of one) that does not run says so where
# it is skipped, with the reason; so does each test that CTest reports as skipped; ./test lists
# them all again at its end, so that a green run tells what it left out.
# Sourced by ./test and by the stage scripts (cmake/package-check.sh, cmake/sanitizers.sh,
# cmake/windows-tests.sh); ./test names the file that gathers the lines in ZU_SKIP_LOG.

# zu_skipped <what> <why>
zu_skipped() {
  echo "== $1 skipped: $2"
  if [ -n "${ZU_SKIP_LOG:-}" ]; then printf '%s: %s\n' "$1" "$2" >>"$ZU_SKIP_LOG"; fi
}

# zu_ctest <build folder> <build name> [ctest arguments...]: runs ctest there, then notes each
# test it reported as skipped, with the reason the test gave: its lines "Skipped: <test>:
# <reason>" (tests/runner), or else the last line of its output. Returns ctest's status.
zu_ctest() {
  local dir=$1 build=$2
  shift 2
  local out status=0
  out=$(mktemp)
  # In a || list, so that set -e lets the status be read.
  { (cd "$dir" && ctest "$@") 2>&1 | tee "$out"; status=${PIPESTATUS[0]}; } || true
  # CTest's closing list: "  42 - zutftp_tftpd_tests (Skipped)".
  local test why
  for test in $(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$out"); do
    why=$(zu_skip_reason "$dir/Testing/Temporary/LastTest.log" "$test")
    zu_skipped "$build: test $test" "${why:-no reason given}"
  done
  rm -f "$out"
  return "$status"
}

# zu_skip_reason <LastTest.log> <test>: what the test's output gave as the reason it skipped:
# "<case>: <reason>" for one case, "<n> cases: <reason>" for several with the same reason.
zu_skip_reason() {
  [ -f "$1" ] || return 0
  awk -v test="$2" '
    /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, " Test: ") + 7); output = 0; next }
    current != test { next }
    /^Output:$/ { output = 1; getline; next }  # the line of dashes under it
    /^<end of output>$/ { output = 0; next }
    output {
      sub(/\r$/, "")
      if (sub(/^Skipped: /, "")) {
        at = index($0, ": ")
        reason = at ? substr($0, at + 2) : $0
        if (!(reason in cases)) order[++reasons] = reason
        cases[reason]++
        first[reason] = first[reason] == "" ? substr($0, 1, at ? at - 1 : length($0)) : first[reason]
      } else if ($0 != "") {
        last = $0
      }
    }
    END {
      if (reasons == 0) { print last; exit }
      for (i = 1; i <= reasons; ++i) {
        r = order[i]
        line = line (i > 1 ? "; " : "") (cases[r] > 1 ? cases[r] " cases" : first[r]) ": " r
      }
      print line
    }' "$1"
}

# zu_skip_summary: the closing lines of ./test.
zu_skip_summary() {
  if [ -s "${ZU_SKIP_LOG:-}" ]; then
    echo "== Not checked in this run:"
    sed 's/^/   /' "$ZU_SKIP_LOG"
  else
    echo "== Every stage ran and no test was skipped."
  fi
}
