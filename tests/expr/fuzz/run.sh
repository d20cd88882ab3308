#!/usr/bin/env bash
# Builds the expression fuzz target with clang and runs it for a while.
#   tests/expr/fuzz/run.sh [seconds]    (default 10)
set -euo pipefail
SECONDS_TO_RUN=${1:-10}
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzz run skipped"
  exit 0
fi
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target velt_expr_fuzz >/dev/null
WORK=$(mktemp -d)
mkdir -p "$WORK/new"
cd "$WORK"
"$BUILD"/tests/expr/velt_expr_fuzz -max_total_time="$SECONDS_TO_RUN" -max_len=256 \
  -rss_limit_mb=3000 -detect_leaks=0 -print_final_stats=1 "$WORK/new" "$ROOT/tests/expr/fuzz/corpus"
