#!/usr/bin/env bash
# The month check over 100,000 assets and 300,000 postings (goal < 0.3 s) and
# the history of one asset over 240 month directories (goal < 0.05 s), each
# the median of five runs inside check_bench. Figures go to
# VELT_BENCH_RESULTS as "measure|velt|peer|ratio|goal" for bench/run_all.sh
# (the goal stands in the peer's column: there is no peer program).
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-${VELT_BENCH_ASSETS:-100000}}
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
out=$("$BUILD/bench/check/check_bench" "$N" 240)
echo "$out" | sed 's/^/  /'
read -r check history < <(echo "$out" | awk '/^figures:/ {print $2, $3}')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
echo "month check of $N assets, $((3 * N)) postings (s)|$check|0.3|$(ratio "$check" 0.3)|< 0.3 s: ratio < 1" >>"$RESULTS"
echo "history of one asset over 240 months (s)|$history|0.05|$(ratio "$history" 0.05)|< 0.05 s: ratio < 1" >>"$RESULTS"
