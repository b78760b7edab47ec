#!/usr/bin/env bash
# Times ./test stage by stage in a fresh clone of this repository's HEAD, the way CI and
# developers meet it:
#   cold    the compiler cache, clang-tidy's result cache and the unpacked Qt for Windows
#           empty (temporary ones), the packages as installed here (a fresh machine adds their
#           installation: the "packages" row of a run on such a machine);
#   clone   a fresh clone with the caches an earlier run filled (what CI meets): after "cold",
#           the caches that run filled; alone, this machine's own caches;
#   rerun   in the same clone as "clone", after a line of code was added to one .cpp of core/
#           (a developer's re-run after an edit).
# Prints one table (stage × case, seconds and, in brackets, how busy the processors were) and,
# with --write, puts it into bench/README.md between the lines "<!-- build-times:begin -->" and
# "<!-- build-times:end -->".
# Usage: bench/build-times.sh [--write] [cold] [clone] [rerun]   (default: clone rerun)
# Each case runs the whole ./test (no stage is skipped); a failing run stops the script.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
write=0
cases=()
for a in "$@"; do
  case $a in
    --write) write=1 ;;
    cold | clone | rerun) cases+=("$a") ;;
    *) echo "usage: $0 [--write] [cold] [clone] [rerun]" >&2; exit 2 ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(clone rerun)
commit=$(git -C "$repo" rev-parse --short HEAD)
qt_archives=${ZU_QT_WIN_ARCHIVE_DIR:-$(cd "$repo/.." && pwd)/shared/windows}
work=$(mktemp -d /tmp/zu-build-times.XXXXXX)
trap 'rm -rf "$work"' EXIT
results=$work/results
: >"$results"
caches=()

# run_case <name> <clone folder> [env...]: ./test there, its stage times into the results.
run_case() {
  local name=$1 dir=$2
  shift 2
  local log=$work/$name.log start=$SECONDS
  echo "== $name: ./test in $dir (log $log)"
  # Qt for Windows comes as an archive beside this repository, not beside a clone in /tmp.
  if ! (cd "$dir" && env ZU_QT_WIN_ARCHIVE_DIR="$qt_archives" "$@" ./test >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "== $name: ./test failed" >&2
    exit 1
  fi
  # ./test's closing lines: "   main build                           123 s   CPU  97 %".
  sed -n '/^== Time by stage:/,/^== /p' "$log" |
    sed -n 's/^   \(.*[^ ]\) \{1,\}\([0-9]\{1,\}\) s\(   CPU *\([0-9]*\) %\)\{0,1\}$/\1\t\2 (\4 %)/p' |
    sed 's/ ( %)$//' |
    sed "s/^/$name\t/" >>"$results"
  printf '%s\ttotal\t%s\n' "$name" $((SECONDS - start)) >>"$results"
  sed -n '/^== Compiler cache/,/^== /p' "$log" | sed '$d'
}

fresh_clone() {
  git clone -q --no-hardlinks "$repo" "$1"
}

for c in "${cases[@]}"; do
  case $c in
    cold)
      fresh_clone "$work/cold"
      # The cases after this one start from the caches this run fills, not from this machine's.
      # Qt for Windows is unpacked from its archive again, as on a fresh machine.
      caches=(CCACHE_DIR="$work/ccache" ZU_TIDY_CACHE="$work/tidy-cache" ZU_QT_WIN="$work/qt6-mingw64")
      run_case cold "$work/cold" "${caches[@]}"
      rm -rf "$work/cold"
      ;;
    clone)
      fresh_clone "$work/clone"
      run_case clone "$work/clone" "${caches[@]}"
      ;;
    rerun)
      [ -d "$work/clone" ] || { fresh_clone "$work/clone"; run_case clone "$work/clone" "${caches[@]}"; }
      # A change to the code of one source (a comment alone would leave the preprocessed unit,
      # and so both caches' keys, as they were): its compiles and its analysis run again.
      file=$(cd "$work/clone" && ls core/*.cpp | head -n 1)
      printf 'namespace {\n[[maybe_unused]] constexpr int kBuildTimesChange = %d;\n}\n' "$RANDOM" >>"$work/clone/$file"
      run_case rerun "$work/clone" "${caches[@]}"
      ;;
  esac
done

# The table: a row per stage in the order ./test runs them, a column per case.
table=$(awk -F'\t' -v cases="${cases[*]}" '
  BEGIN { n = split(cases, c, " ") }
  { if (!(($2) in seen)) { seen[$2] = 1; order[++rows] = $2 } t[$1, $2] = $3 }
  END {
    head = "| stage |"; rule = "|---|"
    for (i = 1; i <= n; i++) { head = head " " c[i] " (s) |"; rule = rule "---:|" }
    print head; print rule
    for (r = 1; r <= rows; r++) {
      line = "| " order[r] " |"
      for (i = 1; i <= n; i++) line = line " " ((c[i], order[r]) in t ? t[c[i], order[r]] : "") " |"
      print line
    }
  }' "$results")
load=$(cut -d' ' -f1-3 /proc/loadavg)
summary="Commit $commit, $(nproc) cores, load average at the end $load; $(date -u +%Y-%m-%d)."
echo "$table"
echo "$summary"

if [ "$write" = 1 ]; then
  readme=$repo/bench/README.md
  grep -q '^<!-- build-times:begin -->$' "$readme" || { echo "no build-times markers in $readme" >&2; exit 1; }
  block=$work/block
  { echo "<!-- build-times:begin -->"; echo "$table"; echo; echo "$summary"; echo "<!-- build-times:end -->"; } >"$block"
  awk -v block="$block" '
    /^<!-- build-times:begin -->$/ { while ((getline line < block) > 0) print line; skip = 1; next }
    /^<!-- build-times:end -->$/ { skip = 0; next }
    !skip' "$readme" >"$work/readme" && cp "$work/readme" "$readme"
  echo "== written into $readme"
fi
