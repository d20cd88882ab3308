#!/usr/bin/env bash
# Formula evaluations per second; the figure to reach is 2 million a second
# for the asset formula (items_per_second of BM_AssetFormula).
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/bench/formula/velt_formula_bench" --benchmark_min_time=0.5
