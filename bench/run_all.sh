#!/usr/bin/env bash
# Runs every benchmark script under bench/*/run.sh with the build directory as
# argument, then prints one table of the figures the scripts reported
# (measure, VELT, peer, ratio, goal).
set -euo pipefail
BUILD=${1:-build}
BUILD=$(cd "$BUILD" && pwd)
cd "$(dirname "$0")"
export VELT_BENCH_RESULTS
VELT_BENCH_RESULTS=$(mktemp /tmp/velt_bench_results.XXXXXX)
trap 'rm -f "$VELT_BENCH_RESULTS"' EXIT
for s in */run.sh; do
  echo "=== ${s%/run.sh}"
  bash "$s" "$BUILD"
done
echo
echo "=== summary"
printf '%-48s %10s %10s %7s   %s\n' measure VELT peer ratio goal
while IFS='|' read -r measure velt peer ratio goal; do
  printf '%-48s %10s %10s %7s   %s\n' "$measure" "$velt" "$peer" "$ratio" "$goal"
done <"$VELT_BENCH_RESULTS"
