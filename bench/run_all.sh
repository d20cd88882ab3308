#!/usr/bin/env bash
# Runs every benchmark script under bench/*/run.sh with the build directory as argument.
set -euo pipefail
BUILD=${1:-build}
BUILD=$(cd "$BUILD" && pwd)
cd "$(dirname "$0")"
for s in */run.sh; do
  echo "=== ${s%/run.sh}"
  bash "$s" "$BUILD"
done
