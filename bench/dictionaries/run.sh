#!/usr/bin/env bash
# The glossary on a division dictionary of 100,000 entries: from the choice
# in the " Словарь " box to the first screen of the browse (the table and
# its index opened, the rows drawn), and the F6 search through the index
# (the code column) and through the whole table (the name column, the
# last entry and a value that is not there). Aim: first screen under 50 ms,
# a search under 100 ms.
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/dictionaries/velt_gloss_bench"
if [ ! -x "$exe" ]; then
  echo "velt_gloss_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
