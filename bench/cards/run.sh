#!/usr/bin/env bash
# The asset card and the dictionary pick list on a register of 100,000
# assets (one posting each) and a division dictionary of 10,000 entries:
# opening the card (form, dictionary texts, posting panel) on the first, a
# middle and the last asset, opening the pick list, and a forward search
# (F6) that runs through the whole dictionary. A card or a search must stay
# well under a tenth of a second.
set -euo pipefail
BUILD=${1:-build}
exe="$BUILD/bench/cards/velt_cards_bench"
if [ ! -x "$exe" ]; then
  echo "velt_cards_bench not built (Google Benchmark missing)"
  exit 0
fi
"$exe" --benchmark_min_time=0.3
