#!/usr/bin/env bash
# The bulk import, whole process against whole process: velt_import of
# 999,999 assets (every number NUMBER N(6) holds) into an empty
# installation against sqlite3 (tuned: no journal, no sync) reading the same
# file with .import into a typed table and building the same four indexes
# (number, name, division+number, species+number). Runs alternate, medians
# of five, each on a fresh copy; each run is checked to have done its work.
# Peak anonymous memory of each (RssAnon, sampled) in a run of its own.
# Then a 12-month forecast over a register of 100,000 assets, as before.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROWS=${VELT_BENCH_IMPORT_ROWS:-999999}
FROWS=${VELT_BENCH_FORECAST_ROWS:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d /tmp/velt_import_bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

"$BUILD/tools/velt_install" --no-samples "$TMP/base" >/dev/null
gen() { # rows file
  /usr/bin/python3 - "$2" "$1" <<'PY'
import sys
rows = int(sys.argv[2])
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("NUMBER;NAME;DIVISION;SPECIES;DATE_IN;NORMA;DEBET;KREDIT;SALDO;MONTHS\n")
    for i in range(rows):
        n = 1 + (i * 7919) % rows
        f.write(f'{n};"Объект {n}";{1 + i % 5};{1 + i % 5};2020-03-01;12;12000.00;{i % 9000};{12000 - i % 9000};10\n')
PY
}
gen "$ROWS" "$TMP/assets.csv"
cat >"$TMP/peer.sql" <<SQL
PRAGMA journal_mode=OFF;
PRAGMA synchronous=OFF;
CREATE TABLE velt(NUMBER INTEGER, NAME TEXT, DIVISION INTEGER, SPECIES INTEGER, DATE_IN TEXT,
                  NORMA REAL, DEBET REAL, KREDIT REAL, SALDO REAL, MONTHS INTEGER);
.mode csv
.separator ";"
.import --skip 1 $TMP/assets.csv velt
CREATE INDEX veltnum ON velt(NUMBER);
CREATE INDEX veltname ON velt(NAME);
CREATE INDEX veltdiv ON velt(DIVISION, NUMBER);
CREATE INDEX veltkind ON velt(SPECIES, NUMBER);
SQL

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
fresh() { rm -rf "$TMP/w" "$TMP/p.db"; cp -r "$TMP/base" "$TMP/w"; sync; }
check_velt() {
  grep -q "^Загружено основных средств: $ROWS " "$TMP/out.txt" || { echo "import did not import $ROWS rows"; cat "$TMP/out.txt"; exit 1; }
  local n
  n=$(od -An -tu4 -j4 -N4 "$TMP/w"/*/velt.dbf | tr -d ' ')
  [ "$n" -eq "$ROWS" ] || { echo "velt.dbf holds $n records"; exit 1; }
  for x in veltnum veltname veltdiv veltkind; do [ -s "$TMP/w"/*/$x.ntx ] || { echo "no $x.ntx"; exit 1; }; done
}
check_peer() {
  local n
  [ ! -s "$TMP/peer.err" ] || { echo "sqlite3:"; head -3 "$TMP/peer.err"; exit 1; }
  n=$(sqlite3 "$TMP/p.db" "select count(*) from velt where DEBET = 12000 and NAME like '% ' || NUMBER")
  [ "$n" -eq "$ROWS" ] || { echo "sqlite3 holds $n rows"; exit 1; }
  [ "$(sqlite3 "$TMP/p.db" "select count(*) from sqlite_master where type='index'")" -eq 4 ] || { echo "sqlite3 indexes missing"; exit 1; }
}

# CPU time (user + system) beside wall time: the import also waits for its
# files to reach the disk before the new period is put into place, which a
# loaded machine stretches; sqlite3 here never syncs.
cpu() { awk '{print $1 + $2}' "$TMP/cpu.txt"; }
ours=() peer=() ours_cpu=() peer_cpu=()
for run in 1 2 3 4 5; do
  fresh
  t0=$(now); /usr/bin/time -f '%U %S' -o "$TMP/cpu.txt" "$BUILD/tools/velt_import" "$TMP/w" "$TMP/assets.csv" >"$TMP/out.txt"; t1=$(now)
  check_velt
  ours+=("$(awk "BEGIN{print $t1 - $t0}")")
  ours_cpu+=("$(cpu)")
  fresh
  t0=$(now); /usr/bin/time -f '%U %S' -o "$TMP/cpu.txt" sqlite3 "$TMP/p.db" <"$TMP/peer.sql" >/dev/null 2>"$TMP/peer.err"; t1=$(now)
  check_peer
  peer+=("$(awk "BEGIN{print $t1 - $t0}")")
  peer_cpu+=("$(cpu)")
done
imp=$(printf '%s\n' "${ours[@]}" | median)
sq=$(printf '%s\n' "${peer[@]}" | median)
imp_cpu=$(printf '%s\n' "${ours_cpu[@]}" | median)
sq_cpu=$(printf '%s\n' "${peer_cpu[@]}" | median)
fresh
ours_kb=$(/usr/bin/python3 "$HERE/peak_anon.py" "$BUILD/tools/velt_import" "$TMP/w" "$TMP/assets.csv")
fresh
peer_kb=$(/usr/bin/python3 "$HERE/peak_anon.py" --stdin "$TMP/peer.sql" sqlite3 "$TMP/p.db")
: >"$TMP/peer.err"
check_peer
ours_mb=$(awk "BEGIN{printf \"%.1f\", $ours_kb / 1024}")
peer_mb=$(awk "BEGIN{printf \"%.1f\", $peer_kb / 1024}")

# The forecast's register: an import of its own, not timed.
gen "$FROWS" "$TMP/f_assets.csv"
rm -rf "$TMP/fw"; cp -r "$TMP/base" "$TMP/fw"
"$BUILD/tools/velt_import" "$TMP/fw" "$TMP/f_assets.csv" >/dev/null
times=()
for run in 1 2 3; do
  t0=$(now)
  "$BUILD/tools/velt_forecast" "$TMP/fw" --months 12 --csv "$TMP/f.csv" >/dev/null
  t1=$(now)
  lines=$(grep -c '^20' "$TMP/f.csv")
  [ "$lines" -ge $((12 * FROWS)) ] || { echo "forecast wrote $lines lines"; exit 1; }
  times+=("$(awk "BEGIN{print $t1 - $t0}")")
done
fc=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)

ratio=$(awk "BEGIN{printf \"%.2f\", $imp / $sq}")
mratio=$(awk "BEGIN{printf \"%.2f\", $ours_kb / ($peer_kb > 0 ? $peer_kb : 1)}")
printf 'import of %d rows: %.2f s, sqlite3 .import + 4 indexes %.2f s (ratio %s, goal <= 1.0)\n' "$ROWS" "$imp" "$sq" "$ratio"
cratio=$(awk "BEGIN{printf \"%.2f\", $imp_cpu / $sq_cpu}")
printf 'import of %d rows: CPU %.2f s, sqlite3 %.2f s (ratio %s)\n' "$ROWS" "$imp_cpu" "$sq_cpu" "$cratio"
printf 'import of %d rows: peak RssAnon %s MB, sqlite3 %s MB (goal <= 64 MB)\n' "$ROWS" "$ours_mb" "$peer_mb"
printf '12-month forecast of %d assets: %.2f s (goal < 5 s)\n' "$FROWS" "$fc"
if [ -n "${VELT_BENCH_RESULTS:-}" ]; then
  printf 'import %d rows vs sqlite3 .import+4 indexes (s)|%.2f|%.2f|%s|ratio <= 1.0\n' "$ROWS" "$imp" "$sq" "$ratio" >>"$VELT_BENCH_RESULTS"
  printf 'import %d rows, CPU user+sys (s)|%.2f|%.2f|%s|reported beside the wall time\n' "$ROWS" "$imp_cpu" "$sq_cpu" "$cratio" >>"$VELT_BENCH_RESULTS"
  printf 'import %d rows, peak RssAnon (MB)|%s|%s|%s|<= 64 MB\n' "$ROWS" "$ours_mb" "$peer_mb" "$mratio" >>"$VELT_BENCH_RESULTS"
  printf 'forecast 12 months x %d assets (s)|%.2f|-|-|< 5 s\n' "$FROWS" "$fc" >>"$VELT_BENCH_RESULTS"
fi
