#!/usr/bin/env bash
# Selections, range marks, searches and deletion over a register of 100,000
# assets on the standard installation.
set -euo pipefail
BUILD=${1:-build}
echo "cores: $(nproc)"
"$BUILD/bench/cards_select/cards_select_bench" "${2:-100000}"
