#!/usr/bin/env bash
# What ./test reports of its own cost at its end: the time of each stage and how busy the
# processors were meanwhile (what a stage leaves idle is what overlapping stages could win), and
# the compiler cache's hits in each tree it built (each tree logs its own: ccache-stats.log,
# cmake/Ccache.cmake).
# Sourced by ./test; changes no shell option.

ZU_STAGE_TIMES=()
ZU_STAGE_STARTED=$SECONDS
ZU_STAGE_NAME=
ZU_STAGE_CPU=

# zu_cpu_ticks: "busy total" clock ticks of all processors since boot (empty without /proc).
zu_cpu_ticks() {
  [ -r /proc/stat ] || return 0
  awk '/^cpu /{ total = 0; for (i = 2; i <= NF; i++) total += $i; print total - $5 - $6, total }' /proc/stat
}

# zu_stage <name>: ends the stage running (if any) and starts the named one.
zu_stage() {
  local now busy=""
  now=$(zu_cpu_ticks)
  if [ -n "$ZU_STAGE_NAME" ]; then
    # Busy share of all processors (idle and I/O wait count as idle).
    if [ -n "$now" ] && [ -n "$ZU_STAGE_CPU" ]; then
      busy=$(echo "$ZU_STAGE_CPU $now" | awk '{ t = $4 - $2; if (t > 0) printf "   CPU %3d %%", 100 * ($3 - $1) / t }')
    fi
    ZU_STAGE_TIMES+=("$(printf '%-34s %5d s%s' "$ZU_STAGE_NAME" $((SECONDS - ZU_STAGE_STARTED)) "$busy")")
  fi
  ZU_STAGE_NAME=$1
  ZU_STAGE_STARTED=$SECONDS
  ZU_STAGE_CPU=$now
}

# zu_ccache_forget <build folder...>: empties the trees' cache logs, so that the report counts
# this run alone.
zu_ccache_forget() {
  local dir
  for dir in "$@"; do rm -f "$dir/ccache-stats.log"; done
}

# zu_build_report <build folder...>: the stage times, then the hit rate of each tree that
# compiled anything in this run.
zu_build_report() {
  zu_stage ""
  echo "== Time by stage:"
  printf '   %s\n' "${ZU_STAGE_TIMES[@]}"
  command -v ccache >/dev/null || return 0
  echo "== Compiler cache (ccache) hits by tree:"
  local dir hits misses
  for dir in "$@"; do
    [ -s "$dir/ccache-stats.log" ] || continue
    # "Hits: 250 / 260 (96.15 %)" of the log's statistics; older ccache words it otherwise.
    hits=$(CCACHE_STATSLOG="$dir/ccache-stats.log" ccache --show-log-stats 2>/dev/null |
      sed -n 's/^ *Hits: *\([0-9]* \/ *[0-9]*.*\)$/\1/p' | head -n 1)
    printf '   %-12s %s\n' "$(basename "$dir")" "${hits:-(no statistics)}"
  done
}
