#!/usr/bin/env bash
# Every printed report over the standard installation with 100,000 assets,
# against the month's calculation on the same register.
set -euo pipefail
BUILD=${1:-build}
echo "cores: $(nproc)"
"$BUILD/bench/reports/reports_bench" "${2:-100000}"
