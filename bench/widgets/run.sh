#!/usr/bin/env bash
# Browse of a 1,000,000-record table in the headless backend: opening it and
# paging with PgDn. The figure to reach is 1,000 pages a second
# (items_per_second of BM_BrowsePaging*); BM_BrowseOpen* must not grow with
# the table (it reads only the rows on screen).
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/widgets/velt_widgets_bench"
if [ ! -x "$exe" ]; then
  echo "velt_widgets_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.3
