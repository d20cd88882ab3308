#!/usr/bin/env bash
# Cached column expressions on the current record (figure to reach: 5 million
# evaluations a second, items_per_second of BM_Column*) and a scan of
# 1,000,000 records under a three-term .and. filter text (5 million records a
# second, items_per_second of BM_FilterScan; BM_PlainScan is the engine's own
# skip without a filter, for the ratio).
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/expr/velt_expr_bench"
if [ ! -x "$exe" ]; then
  echo "velt_expr_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.5
