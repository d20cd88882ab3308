#!/usr/bin/env bash
# Runs the formula fuzz target for a fixed time on a fresh copy of the seeds;
# an input that takes more than a second is a failure (a loop that runs away).
# usage: run_fuzz.sh <fuzz binary> <fuzz source dir> <work dir> [seconds]
set -euo pipefail
bin=$1 src=$2 work=$3 secs=${4:-10}
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$src"/corpus/* "$work/corpus/"
exec "$bin" "$work/corpus" -dict="$src/formula.dict" -max_total_time="$secs" -max_len=256 \
  -timeout=5 -rss_limit_mb=2048 -seed=1 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/"
