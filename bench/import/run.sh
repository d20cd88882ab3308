#!/usr/bin/env bash
# The bulk import of 100,000 assets and a 12-month forecast over the
# resulting register, each run through the tools as a user runs them;
# medians of three runs, each import on a fresh copy of the installation.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROWS=${2:-100000}
TMP=$(mktemp -d /tmp/velt_import_bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

"$BUILD/tools/velt_install" --no-samples "$TMP/base" >/dev/null
/usr/bin/python3 - "$TMP/assets.csv" "$ROWS" <<'PY'
import sys
rows = int(sys.argv[2])
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("NUMBER;NAME;DIVISION;SPECIES;DATE_IN;NORMA;DEBET;KREDIT;SALDO;MONTHS\n")
    for i in range(rows):
        n = 100001 + (i * 7919) % rows
        f.write(f'{n};"Объект {n}";{1 + i % 5};{1 + i % 5};01.03.2020;12;"12 000,00";{i % 9000};{12000 - i % 9000};10\n')
PY

median() { sort -n | sed -n 2p; }
now() { date +%s.%N; }

times=()
for run in 1 2 3; do
  rm -rf "$TMP/w"; cp -r "$TMP/base" "$TMP/w"
  t0=$(now)
  "$BUILD/tools/velt_import" "$TMP/w" "$TMP/assets.csv" >"$TMP/out.txt"
  t1=$(now)
  grep -q "^$ROWS assets imported" "$TMP/out.txt" || { echo "import did not import $ROWS rows"; cat "$TMP/out.txt"; exit 1; }
  times+=("$(awk "BEGIN{print $t1 - $t0}")")
done
imp=$(printf '%s\n' "${times[@]}" | median)

times=()
for run in 1 2 3; do
  t0=$(now)
  "$BUILD/tools/velt_forecast" "$TMP/w" --months 12 --csv "$TMP/f.csv" >/dev/null
  t1=$(now)
  lines=$(grep -c '^20' "$TMP/f.csv")
  [ "$lines" -ge $((12 * ROWS)) ] || { echo "forecast wrote $lines lines"; exit 1; }
  times+=("$(awk "BEGIN{print $t1 - $t0}")")
done
fc=$(printf '%s\n' "${times[@]}" | median)

printf 'import of %d rows: %.2f s (goal < 3 s)\n' "$ROWS" "$imp"
printf '12-month forecast of %d assets: %.2f s (goal < 5 s)\n' "$ROWS" "$fc"
if [ -n "${VELT_BENCH_RESULTS:-}" ]; then
  printf 'import %d rows (s)|%.2f|-|-|< 3 s\n' "$ROWS" "$imp" >>"$VELT_BENCH_RESULTS"
  printf 'forecast 12 months x %d assets (s)|%.2f|-|-|< 5 s\n' "$ROWS" "$fc" >>"$VELT_BENCH_RESULTS"
fi
