#!/usr/bin/env bash
# Drawing and showing full 80x25 screens through the terminal backend.
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/console/console_bench"
if [ ! -x "$exe" ]; then
  echo "console_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.2
