#!/usr/bin/env bash
# The 12-month forecast of registers of 100,000 and 999,999 assets (the
# inventory number is N(6); VELT_BENCH_FORECAST_ASSETS overrides the list),
# run as a user runs the tool: wall time (median of three runs), the CPU
# time of the tool and the processes it shares the work out to, and the
# highest anonymous memory (RssAnon summed over the tool and those
# processes, sampled every 10 ms; pages mapped from the tables are page
# cache and do not count). Also the same with --jobs 1, one process alone.
# The registers are written by velt_import from generated CSV.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
SIZES=${VELT_BENCH_FORECAST_ASSETS:-100000 999999}
TMP=$(mktemp -d /tmp/velt_forecast_bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

now() { date +%s.%N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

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
  for jobs in 0 1; do
    times=()
    cpus=()
    peak=0
    # One process alone is shown once, beside the medians of three.
    runs="1 2 3"
    [ "$jobs" = 1 ] && runs=1
    for run in $runs; do
      args=(--months 12 --csv "$TMP/f.csv")
      [ "$jobs" = 1 ] && args+=(--jobs 1)
      t0=$(now)
      /usr/bin/time -f '%U %S' -o "$TMP/cpu" "$BUILD/tools/velt_forecast" "$TMP/w$n" "${args[@]}" >/dev/null &
      pid=$!
      while kill -0 "$pid" 2>/dev/null; do
        kb=0
        for p in $(pgrep -P "$pid") $(for c in $(pgrep -P "$pid"); do pgrep -P "$c"; done); do
          v=$(awk '/^RssAnon:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
          kb=$((kb + ${v:-0}))
        done
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
        sleep 0.01
      done
      wait "$pid"
      t1=$(now)
      lines=$(grep -c '^20[0-9][0-9]\.[0-9][0-9],[0-9]*,"' "$TMP/f.csv")
      [ "$lines" -eq $((12 * n)) ] || { echo "forecast wrote $lines asset lines, not $((12 * n))"; exit 1; }
      times+=("$(awk "BEGIN{print $t1 - $t0}")")
      cpus+=("$(awk '{print $1 + $2}' "$TMP/cpu")")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    mb=$(awk -v k="$peak" 'BEGIN{printf "%.1f", k / 1024}')
    if [ "$jobs" = 1 ]; then
      printf '12-month forecast of %d assets, one process: %.2f s, peak RssAnon %s MB\n' "$n" "$t" "$mb"
      printf 'forecast 12 x %d assets, one process (s)|%.2f|-|-|reported only\n' "$n" "$t" >>"$RESULTS"
      continue
    fi
    if [ "$n" -ge 900000 ]; then goal_s=6; goal_mb=100; else goal_s=0.6; goal_mb=-; fi
    printf '12-month forecast of %d assets: %.2f s (goal <= %s s), CPU %.2f s, peak RssAnon %s MB\n' "$n" "$t" "$goal_s" "$cpu" "$mb"
    # No peer does this work: the goal stands in the goal column only.
    printf 'forecast 12 months x %d assets (s; CPU %.2f s)|%.2f|-|-|<= %s s\n' "$n" "$cpu" "$t" "$goal_s" >>"$RESULTS"
    printf 'peak RssAnon, forecast 12 x %d assets, all processes (MB)|%s|-|-|%s\n' "$n" "$mb" \
      "$([ "$goal_mb" = - ] && echo "reported only" || echo "<= $goal_mb MB")" >>"$RESULTS"
  done
  rm -rf "$TMP/w$n" "$TMP/f.csv"
done
