#!/usr/bin/env bash
# Anonymous memory of the program's path (start-up with the index builds,
# mark all, F4, F3, the month switch) over registers of 100,000 and 1,000,000 assets
# (VELT_BENCH_MEMORY_ASSETS overrides the list), one process per register.
# The figure held to the goal is the highest RssAnon seen through the five
# stages: pages mapped from the table files are page cache and do not count.
# Lines "measure|velt|peer|ratio|goal" go to VELT_BENCH_RESULTS with the goal
# as the peer.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
SIZES=${VELT_BENCH_MEMORY_ASSETS:-100000 1000000}

goal_of() { # assets -> MB
  if [ "$1" -ge 1000000 ]; then echo 40; elif [ "$1" -ge 100000 ]; then echo 12; else echo 12; fi
}
for n in $SIZES; do
  out=$("$BUILD/bench/memory/memory_bench" "$n")
  echo "$out" | grep -v '^stage|' | sed 's/^/  /'
  goal=$(goal_of "$n")
  peak=$(echo "$out" | awk -F'|' '/^stage\|/ {if ($4 > m) m = $4} END {printf "%.1f", m / 1024}')
  after=$(echo "$out" | awk -F'|' '/^stage\|F3\|/ {printf "%.1f", $3 / 1024}')
  hwm=$(echo "$out" | awk -F'|' '/^stage\|F3\|/ {printf "%.1f", $5 / 1024}')
  ratio=$(awk -v a="$peak" -v b="$goal" 'BEGIN{printf "%.2f", a/b}')
  echo "  peak RssAnon through the path: $peak MB (goal <= $goal MB), after F3: $after MB, VmHWM: $hwm MB"
  echo "peak RssAnon, start..switch, $n assets (MB)|$peak|$goal|$ratio|<= $goal MB: ratio <= 1" >>"$RESULTS"
  echo "RssAnon after F3, $n assets (MB)|$after|$goal|$(awk -v a="$after" -v b="$goal" 'BEGIN{printf "%.2f", a/b}')|<= $goal MB: ratio <= 1" >>"$RESULTS"
  echo "VmHWM through F3, $n assets (MB, table pages included)|$hwm|-|-|reported only" >>"$RESULTS"
done
