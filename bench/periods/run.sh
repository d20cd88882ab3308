#!/usr/bin/env bash
# Monthly calculation and summary totals over a register of 100,000 assets.
set -euo pipefail
BUILD=${1:-build}
echo "cores: $(nproc)"
"$BUILD/bench/periods/periods_bench" "${2:-100000}"
"$BUILD/bench/periods/month_bench" "${2:-100000}"
