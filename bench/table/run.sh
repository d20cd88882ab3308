#!/usr/bin/env bash
# Table engine figures side by side with sqlite3 and GDAL (ogrinfo) over the
# same 1,000,000 records, each with its ratio to the peer.
#   bench/table/run.sh BUILD_DIR
# VELT_BENCH_DIR (default /tmp/velt_table_bench) holds the generated data,
# VELT_BENCH_RECORDS (default 1000000) its size.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
BIN=$BUILD/bench/table/table_bench
DIR=${VELT_BENCH_DIR:-/tmp/velt_table_bench}
N=${VELT_BENCH_RECORDS:-1000000}
for tool in sqlite3 ogrinfo; do
  command -v $tool >/dev/null || { echo "missing $tool (apt-get install sqlite3 gdal-bin)"; exit 1; }
done
mkdir -p "$DIR" "$DIR/small"

now() { date +%s.%N; }
# best SECONDS of running "$@" R times
best_of() {
  local r=$1 best=999999 t0 t1 d; shift
  for ((i = 0; i < r; i++)); do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    d=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}')
    best=$(awk -v a="$best" -v b="$d" 'BEGIN{print (b<a)?b:a}')
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
field() { echo "$1" | awk -v k="$2" '{print $k}'; }
line() { printf '%-44s %10s   %-30s %10s   ratio %6s   %s\n' "$1" "$2" "$3" "$4" "$5" "$6"; }

prepare() {  # DIR RECORDS
  local d=$1 n=$2
  if [ ! -f "$d/bench.dbf" ] || [ "$(cat "$d/records" 2>/dev/null)" != "$n" ]; then
    echo "generating $n records in $d ..."
    find "$d" -maxdepth 1 -type f -delete
    "$BIN" generate "$d" "$n"
    sqlite3 "$d/bench.db" "CREATE TABLE t(number INTEGER, division INTEGER, species INTEGER, name TEXT,
                           debet REAL, kredit REAL, date TEXT, k TEXT);" ".mode csv" ".import $d/bench.csv t"
    echo "$n" > "$d/records"
  fi
}
prepare "$DIR" "$N"
prepare "$DIR/small" $((N / 10))
cd "$DIR"
echo "cores: $(nproc); records: $N; table: $(stat -c %s bench.dbf) bytes"
echo

# Index build on str(NUMBER)+str(DIVISION) (the same 9-character text in sqlite's k).
ours_build=999 ours_build_mb=0
for i in 1 2; do
  out=$("$BIN" build "$DIR"); t=$(field "$out" 2)
  if awk -v a="$t" -v b="$ours_build" 'BEGIN{exit !(a<b)}'; then ours_build=$t; ours_build_mb=$(field "$out" 3); fi
done
sq_build=999
for i in 1 2; do
  sqlite3 bench.db "DROP INDEX IF EXISTS ik;"
  t=$(best_of 1 sqlite3 bench.db "CREATE INDEX ik ON t(k);")
  sq_build=$(awk -v a="$sq_build" -v b="$t" 'BEGIN{print (b<a)?b:a}')
done
line "index build (s), peak ${ours_build_mb} MB" "$ours_build" "sqlite3 CREATE INDEX" "$sq_build" \
     "$(ratio "$ours_build" "$sq_build")" "(target <= 1.0; peak < 200 MB)"

# Filtered SUM scan, warm.
out=$("$BIN" scan "$DIR"); ours_scan=$(field "$out" 2); ours_scan_mb=$(field "$out" 3); rate=$(field "$out" 6)
sq_scan=$(best_of 3 sqlite3 bench.db "SELECT SUM(debet) FROM t WHERE division < 500;")
gd_scan=$(best_of 2 ogrinfo -ro -q -sql "SELECT SUM(DEBET) FROM bench WHERE DIVISION < 500" bench.dbf)
line "filtered SUM scan (s), ${rate}M rec/s" "$ours_scan" "sqlite3 SUM" "$sq_scan" \
     "$(ratio "$ours_scan" "$sq_scan")" "(target >= 20M rec/s, <= 1.0)"
line "" "" "ogrinfo -sql SUM" "$gd_scan" "$(ratio "$ours_scan" "$gd_scan")" "(target <= 0.10)"

# Random seeks, each fetching its record; the same keys for sqlite.
out=$("$BIN" seek "$DIR" "$N"); ours_seek=$(field "$out" 2); ours_seek_mb=$(field "$out" 3)
sed -n "s/.*k='\([^']*\)'.*/\1/p" seek.sql > keys.txt
sqlite3 bench.db "DROP TABLE IF EXISTS keys; CREATE TABLE keys(k TEXT);" ".mode csv" ".import keys.txt keys"
sq_join=$(best_of 2 sqlite3 bench.db "SELECT SUM(t.debet) FROM keys CROSS JOIN t ON t.k = keys.k;")
head -n $((N / 10)) seek.sql > seek_part.sql
sq_stmt=$(best_of 1 sh -c "sqlite3 bench.db < seek_part.sql")
sq_stmt=$(awk -v a="$sq_stmt" 'BEGIN{printf "%.2f", a*10}')
line "$N random seeks + record (s)" "$ours_seek" "sqlite3 join on the index" "$sq_join" \
     "$(ratio "$ours_seek" "$sq_join")" "(target <= 0.5)"
line "" "" "sqlite3 one SELECT each (x10)" "$sq_stmt" "$(ratio "$ours_seek" "$sq_stmt")" ""

# Pack with 10% deleted and two open indexes, against copying the file.
# Packing forces the new files to disk before renaming them; plain cp does
# not, so a copy forced to disk (cp + sync -d) is shown too.
sync
cp_best=$(best_of 2 cp bench.dbf pack.dbf)
sync
cp_sync=$(best_of 2 sh -c "cp bench.dbf pack.dbf && sync -d pack.dbf")
ours_pack=999
for i in 1 2; do
  cp bench.dbf pack.dbf
  "$BIN" packprep "$DIR"
  sync  # the preparation's writes must not be flushed on the pack's time
  out=$("$BIN" pack "$DIR"); t=$(field "$out" 2)
  if awk -v a="$t" -v b="$ours_pack" 'BEGIN{exit !(a<b)}'; then ours_pack=$t; ours_pack_mb=$(field "$out" 3); fi
done
line "pack, 10% deleted, 2 indexes (s)" "$ours_pack" "cp of the table" "$cp_best" \
     "$(ratio "$ours_pack" "$cp_best")" "(target <= 3.0)"
line "" "" "cp + sync -d (a durable copy)" "$cp_sync" "$(ratio "$ours_pack" "$cp_sync")" ""
# The same in memory (tmpfs), where forcing to disk costs nothing: the
# engine's own work against the plain copy.
SHM=/dev/shm/velt_table_bench.$$
if [ -d /dev/shm ] && [ "$(df --output=avail -k /dev/shm | tail -1)" -gt 600000 ]; then
  mkdir -p "$SHM"
  cp bench.dbf "$SHM/bench.dbf"
  shm_cp=$(best_of 2 cp "$SHM/bench.dbf" "$SHM/pack.dbf")
  shm_pack=999
  for i in 1 2; do
    cp "$SHM/bench.dbf" "$SHM/pack.dbf"
    "$BIN" packprep "$SHM"
    t=$(field "$("$BIN" pack "$SHM")" 2)
    shm_pack=$(awk -v a="$shm_pack" -v b="$t" 'BEGIN{print (b<a)?b:a}')
  done
  rm -rf "$SHM"
  line "pack in memory (tmpfs) (s)" "$shm_pack" "cp in memory" "$shm_cp" "$(ratio "$shm_pack" "$shm_cp")" "(target <= 3.0)"
fi
rm -f pack.dbf pack1.ntx pack2.ntx seek_part.sql

# Memory: the same operations on a table a tenth the size.
"$BIN" build "$DIR/small" >/dev/null
small_scan=$(field "$("$BIN" scan "$DIR/small")" 3)
small_seek=$(field "$("$BIN" seek "$DIR/small" "$N")" 3)
echo
printf 'peak memory (MB)       %10s %10s\n' "$N rec" "$((N / 10)) rec"
printf '  scan                 %10s %10s\n' "$ours_scan_mb" "$small_scan"
printf '  seeks                %10s %10s   (index page cache capped at 16 MB)\n' "$ours_seek_mb" "$small_seek"
printf '  index build          %10s\n' "$ours_build_mb"
printf '  pack                 %10s\n' "$ours_pack_mb"
