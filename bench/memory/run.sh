#!/usr/bin/env bash
# Anonymous memory of the program's path (start-up with the index builds,
# mark all, F4, F3, the month switch) over registers of 100,000 and 1,000,000 assets
# (VELT_BENCH_MEMORY_ASSETS overrides the list), one process per register.
# The figure held to the goal is the highest RssAnon seen through the five
# stages: pages mapped from the table files are page cache and do not count.
# Lines "measure|velt|peer|ratio|goal" go to VELT_BENCH_RESULTS, the goal in
# its own column (no peer runs beside memory). Then the peaks of the three
# tools, each a process of its own.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
SIZES=${VELT_BENCH_MEMORY_ASSETS:-100000 1000000}

goal_of() { # assets -> MB
  if [ "$1" -ge 1000000 ]; then echo 40; elif [ "$1" -ge 100000 ]; then echo 12; else echo 12; fi
}
mb() { awk -v k="$1" 'BEGIN{printf "%.1f", k / 1024}'; }
# A figure with its goal; memory has no peer run beside it.
row() { echo "$1|$2|-|-|$3" >>"$RESULTS"; }
for n in $SIZES; do
  out=$("$BUILD/bench/memory/memory_bench" "$n")
  echo "$out" | grep -v '^stage|' | sed 's/^/  /'
  goal=$(goal_of "$n")
  peak=$(echo "$out" | awk -F'|' '/^stage\|/ {if ($4 > m) m = $4} END {printf "%.1f", m / 1024}')
  after=$(echo "$out" | awk -F'|' '/^stage\|F3\|/ {printf "%.1f", $3 / 1024}')
  hwm=$(echo "$out" | awk -F'|' '/^stage\|F3\|/ {printf "%.1f", $5 / 1024}')
  switch=$(echo "$out" | awk -F'|' '/^stage\|switch\|/ {printf "%.1f", $4 / 1024}')
  echo "  peak RssAnon through the path: $peak MB (goal <= $goal MB), after F3: $after MB, VmHWM: $hwm MB"
  row "peak RssAnon, start..switch, $n assets (MB)" "$peak" "<= $goal MB"
  row "RssAnon after F3, $n assets (MB)" "$after" "<= $goal MB"
  row "peak RssAnon of the switch, $n assets (MB)" "$switch" "<= 40 MB at 1M"
  row "VmHWM through F3, $n assets (MB, table pages included)" "$hwm" "reported only"
done

# The three tools as a user runs them, over a register the import makes:
# the import of N rows into a fresh installation, the 12-month forecast and
# the export of the result. Asset numbers keep to the standard six digits.
TMP=$(mktemp -d /tmp/velt_memory_tools.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
peak_of() { "$BUILD/bench/memory/anon_peak" "$@" 2>&1 >/dev/null | awk '/^anon_peak_kb/ {print $2}'; }
for n in $SIZES; do
  rows=$((n > 999999 ? 999999 : n))
  rm -rf "$TMP/w" "$TMP/out"
  "$BUILD/tools/velt_install" --no-samples "$TMP/w" >/dev/null
  awk -v rows="$rows" 'BEGIN {
    print "NUMBER;NAME;DIVISION;SPECIES;DATE_IN;NORMA;DEBET;KREDIT;SALDO;MONTHS"
    for (i = 0; i < rows; ++i)
      printf "%d;\"Asset %d\";%d;%d;01.03.2020;12;\"12 000,00\";%d;%d;10\n",
             i + 1, i + 1, 1 + i % 5, 1 + i % 5, i % 9000, 12000 - i % 9000
  }' >"$TMP/assets.csv"
  imp=$(peak_of "$BUILD/tools/velt_import" "$TMP/w" "$TMP/assets.csv")
  fc=$(peak_of "$BUILD/tools/velt_forecast" "$TMP/w" --months 12 --csv "$TMP/forecast.csv")
  [ "$(grep -c '^20' "$TMP/forecast.csv")" -ge $((12 * rows)) ] || { echo "forecast: too few lines"; exit 1; }
  mkdir -p "$TMP/out"
  ex=$(peak_of "$BUILD/tools/velt_export" "$TMP/w" --csv "$TMP/out")
  [ -s "$TMP/out/assets.csv" ] || { echo "export: no assets.csv"; exit 1; }
  echo "  $rows assets: velt_import $(mb "$imp") MB, velt_forecast --months 12 $(mb "$fc") MB, velt_export $(mb "$ex") MB"
  row "peak RssAnon of velt_import, $rows rows (MB)" "$(mb "$imp")" "<= 64 MB at 1M"
  row "peak RssAnon of velt_forecast 12 months, $rows assets (MB)" "$(mb "$fc")" "<= 100 MB at 1M"
  row "peak RssAnon of velt_export, $rows assets (MB)" "$(mb "$ex")" "reported"
done
