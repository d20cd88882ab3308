#!/usr/bin/env bash
# The spreadsheet export of 100,000 assets (goal < 3 s) and a 100-page PDF
# printed through the print engine (goal < 1 s).
set -euo pipefail
BUILD=${1:-build}
echo "cores: $(nproc)"
"$BUILD/bench/export/export_bench" "${2:-100000}" "${VELT_BENCH_RESULTS:-/dev/null}"
