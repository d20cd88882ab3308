#!/usr/bin/env bash
# The 12-month forecast of registers of 100,000 and 999,999 assets (the
# inventory number is N(6); VELT_BENCH_FORECAST_ASSETS overrides the list),
# run as a user runs the tool: wall time (median of three runs) and the
# highest anonymous memory (RssAnon, sampled every 10 ms; pages mapped from
# the tables are page cache and do not count). The registers are written by
# velt_import from generated CSV.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
SIZES=${VELT_BENCH_FORECAST_ASSETS:-100000 999999}
TMP=$(mktemp -d /tmp/velt_forecast_bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

now() { date +%s.%N; }
median() { sort -n | sed -n 2p; }

for n in $SIZES; do
  "$BUILD/tools/velt_install" --period 2026.12 --no-samples "$TMP/w$n" >/dev/null
  /usr/bin/python3 - "$TMP/a.csv" "$n" <<'PY'
import sys
rows = int(sys.argv[2])
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("NUMBER;NAME;DIVISION;SPECIES;DATE_IN;NORMA;DEBET;KREDIT;SALDO;MONTHS\n")
    for i in range(rows):
        n = 1 + (i * 7919) % rows
        f.write(f'{n};"Объект {n}";{1 + i % 5};{1 + i % 5};01.03.2020;12;"12 000,00";{i % 9000};{12000 - i % 9000};10\n')
PY
  "$BUILD/tools/velt_import" "$TMP/w$n" "$TMP/a.csv" >/dev/null
  rm -f "$TMP/a.csv"
  times=()
  peak=0
  for run in 1 2 3; do
    t0=$(now)
    "$BUILD/tools/velt_forecast" "$TMP/w$n" --months 12 --csv "$TMP/f.csv" >/dev/null &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
      kb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      if [ -n "$kb" ] && [ "$kb" -gt "$peak" ]; then peak=$kb; fi
      sleep 0.01
    done
    wait "$pid"
    t1=$(now)
    lines=$(grep -c '^20[0-9][0-9]\.[0-9][0-9],[0-9]*,"' "$TMP/f.csv")
    [ "$lines" -eq $((12 * n)) ] || { echo "forecast wrote $lines asset lines, not $((12 * n))"; exit 1; }
    times+=("$(awk "BEGIN{print $t1 - $t0}")")
  done
  t=$(printf '%s\n' "${times[@]}" | median)
  mb=$(awk -v k="$peak" 'BEGIN{printf "%.1f", k / 1024}')
  if [ "$n" -ge 900000 ]; then goal_s=6; goal_mb=100; else goal_s=0.6; goal_mb=-; fi
  printf '12-month forecast of %d assets: %.2f s (goal <= %s s), peak RssAnon %s MB\n' "$n" "$t" "$goal_s" "$mb"
  # No peer does this work: the goal stands in the goal column only.
  printf 'forecast 12 months x %d assets (s)|%.2f|-|-|<= %s s\n' "$n" "$t" "$goal_s" >>"$RESULTS"
  printf 'peak RssAnon, forecast 12 x %d assets (MB)|%s|-|-|%s\n' "$n" "$mb" \
    "$([ "$goal_mb" = - ] && echo "reported only" || echo "<= $goal_mb MB")" >>"$RESULTS"
  rm -rf "$TMP/w$n" "$TMP/f.csv"
done
