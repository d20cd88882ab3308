#!/usr/bin/env bash
# The text editor on a 64 KB note (the card's window, headless backend):
# opening it, paging through it with PgDn and PgUp, typing into its middle.
# The figure to reach: each key handled in under 1 ms, that is more than
# 1,000 items_per_second for BM_EdPaging64K and BM_EdTypingInto64K.
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/editor/velt_editor_bench"
if [ ! -x "$exe" ]; then
  echo "velt_editor_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
