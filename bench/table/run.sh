#!/usr/bin/env bash
# Table engine figures side by side with sqlite3 (tuned: memory-mapped, a page
# cache as large as ours) and GDAL (ogrinfo) over the same 1,000,000 records.
# Whole process is timed against whole process, medians of VELT_BENCH_RUNS
# (default 5) runs; the filter and the summed field are expression texts
# through the evaluator, as the program runs them.
#   bench/table/run.sh BUILD_DIR
# VELT_BENCH_DIR (default /tmp/velt_table_bench) holds the generated data,
# VELT_BENCH_RECORDS (default 1000000) its size; VELT_BENCH_BIG=1 adds a
# table three times as large for the cost of a seek as the index grows.
# Each figure is also appended as "measure|velt|peer|ratio|goal" to the file
# named by VELT_BENCH_RESULTS, which bench/run_all.sh prints as its closing table.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
BIN=$BUILD/bench/table/table_bench
DIR=${VELT_BENCH_DIR:-/tmp/velt_table_bench}
N=${VELT_BENCH_RECORDS:-1000000}
RUNS=${VELT_BENCH_RUNS:-5}
for tool in sqlite3 ogrinfo; do
  command -v $tool >/dev/null || { echo "missing $tool (apt-get install sqlite3 gdal-bin)"; exit 1; }
done
mkdir -p "$DIR" "$DIR/small"
# sqlite3 as a peer at its best: the file mapped, a 64 MB page cache.
SQ_TUNE="PRAGMA mmap_size=4000000000; PRAGMA cache_size=-65536;"

now() { date +%s.%N; }
# Median wall seconds of RUNS runs of "$@" (a failing run stops the bench).
median_of() {
  local t0 t1 times=()
  for ((i = 0; i < RUNS; i++)); do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'
}
# Median CPU seconds (user + system, every thread's) of RUNS runs of "$@".
median_cpu_of() {
  local times=()
  for ((i = 0; i < RUNS; i++)); do
    times+=("$("$BUILD/bench/memory/anon_peak" "$@" 2>&1 >/dev/null | awk '/^cpu_s/ {print $2}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
field() { echo "$1" | awk -v k="$2" '{print $k}'; }
result() { # measure velt peer goal
  local r; r=$(ratio "$2" "$3")
  printf '%-46s %9s   %-34s %9s   ratio %6s   %s\n' "$1" "$2" "$5" "$3" "$r" "$4"
  echo "$1|$2|$3|$r|$4" >>"$RESULTS"
}
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}

prepare() {  # DIR RECORDS
  local d=$1 n=$2
  mkdir -p "$d"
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
echo "cores: $(nproc); records: $N; table: $(stat -c %s bench.dbf) bytes; medians of $RUNS runs"
echo

# Filtered SUM scan through the evaluator: one cold scan per process.
cat bench.dbf >/dev/null
sum_ours=$(field "$("$BIN" escan "$DIR" 1)" 4)
sum_sq=$(sqlite3 bench.db "SELECT printf('%.2f', SUM(debet)) FROM t WHERE division < 500;")
[ "$sum_ours" = "$sum_sq" ] || { echo "scan sums differ: $sum_ours against $sum_sq"; exit 1; }
ours=$(median_of "$BIN" escan "$DIR" 1)
sq=$(median_of sqlite3 bench.db "$SQ_TUNE SELECT SUM(debet) FROM t WHERE division < 500;")
cat_t=$(median_of cat bench.dbf)
gd=$(RUNS=1 median_of ogrinfo -ro -q -sql "SELECT SUM(DEBET) FROM bench WHERE DIVISION < 500" bench.dbf)
result "filtered SUM scan, whole process (s)" "$ours" "$sq" "<= 0.6" "sqlite3 SUM ... WHERE (tuned)"
result "  the same against reading the file" "$ours" "$cat_t" "<= 2.0" "cat of the file (page cache)"
result "  the same against GDAL" "$ours" "$gd" "<= 0.10" "ogrinfo -sql SUM"
# The scan shares its records out among helper threads; sqlite3 scans on one.
ours_cpu=$(median_cpu_of "$BIN" escan "$DIR" 1)
sq_cpu=$(median_cpu_of sqlite3 bench.db "$SQ_TUNE SELECT SUM(debet) FROM t WHERE division < 500;")
result "  its CPU time, every thread's (s)" "$ours_cpu" "$sq_cpu" "reported" "sqlite3's CPU time"
rate=$(field "$("$BIN" escan "$DIR")" 6)
echo "  in the process: ${rate} M records/s through the evaluator (goal >= 25)"
echo "evaluator scan in the process (M rec/s)|$rate|25|$(ratio 25 "$rate")|>= 25 M/s: ratio <= 1" >>"$RESULTS"

# Index build on str(NUMBER)+str(DIVISION) (the same 9-character text in sqlite's k).
build_once() { "$BIN" build "$DIR"; }
ours_build=$(median_of build_once)
build_mb=$(field "$("$BIN" build "$DIR")" 3)
sq_index() { sqlite3 bench.db "DROP INDEX IF EXISTS ik;" && sqlite3 bench.db "CREATE INDEX ik ON t(k);"; }
sq_build=$(median_of sq_index)
result "index build through the evaluator's key (s), peak ${build_mb} MB" "$ours_build" "$sq_build" "<= 1.0" "sqlite3 CREATE INDEX"

# Random seeks, each fetching its record; the same keys for sqlite, one row
# per key on both sides (keys that occur twice in the table count once). Our
# seek key goes through the evaluator: a memory variable holding the key text
# (as sqlite is given it), and built by STR()+STR() from two numbers.
"$BIN" seekprep "$DIR" "$N"
sqlite3 bench.db "DROP TABLE IF EXISTS keys; CREATE TABLE keys(k TEXT);" ".mode csv" ".import keys.txt keys"
# The median of field $1 of the output of RUNS runs of the rest.
median_field() {
  local k=$1 vals=(); shift
  for ((i = 0; i < RUNS; i++)); do vals+=("$(field "$("$@")" "$k")"); done
  printf '%s\n' "${vals[@]}" | sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'
}
seek_checked() {  # DIR [str]: fails unless every key was found
  local out; out=$("$BIN" seek "$@")
  [ "$(field "$out" 4)" = "$N" ] || { echo "seeks in $1 found $(field "$out" 4) of $N" >&2; exit 1; }
}
seek_checked "$DIR"
seek_checked "$DIR" str
ours_seek=$(median_of "$BIN" seek "$DIR")
ours_seek_str=$(median_of "$BIN" seek "$DIR" str)
sq_q="SELECT SUM((SELECT debet FROM t WHERE t.k = keys.k LIMIT 1)) FROM keys;"
sq_seek=$(median_of sqlite3 bench.db "$SQ_TUNE $sq_q")
result "$N random seeks + record, whole process (s)" "$ours_seek" "$sq_seek" "<= 0.5" \
       "sqlite3 one lookup per key (tuned)"
result "  the same, key built by STR(N,6)+STR(D,3)" "$ours_seek_str" "$sq_seek" "<= 0.5" \
       "sqlite3 one lookup per key (tuned)"
seek_out=$("$BIN" seek "$DIR")
seek_mb=$(field "$seek_out" 3) seek_anon=$(field "$seek_out" 7)
us_whole() { awk -v t="$1" -v n="$N" 'BEGIN{printf "%.2f", t / n * 1e6}'; }
echo "  per seek: $(us_whole "$ours_seek") us whole process," \
     "$(median_field 6 "$BIN" seek "$DIR") us in the process's loop"

if [ "${VELT_BENCH_BIG:-0}" = 1 ]; then
  prepare "$DIR/big" $((N * 3))
  "$BIN" build "$DIR/big" >/dev/null
  "$BIN" seekprep "$DIR/big" "$N"
  seek_checked "$DIR/big"
  # Runs at 1x and 3x alternate, so that both medians see the machine alike.
  t1=() t3=()
  for ((i = 0; i < RUNS; i++)); do
    t1+=("$(RUNS=1 median_of "$BIN" seek "$DIR")")
    t3+=("$(RUNS=1 median_of "$BIN" seek "$DIR/big")")
  done
  med() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
  big=$(med "${t3[@]}") small=$(med "${t1[@]}")
  result "cost per seek at 3x the records, against 1x" "$big" "$small" "<= 1.3" "the same seeks at 1x, runs alternating"
  echo "  per seek at $((N * 3)) records: $(us_whole "$big") us whole process," \
       "$(median_field 6 "$BIN" seek "$DIR/big") us in the process's loop"
fi

# Pack with 10% deleted and two open indexes, the whole process timed
# against copying the file to a new one; packing forces its files to disk,
# so a forced copy is shown too. Medians of RUNS on both sides; each pack
# gets a fresh table and indexes, made outside the timing.
pack_times=() pack_mb=0
for ((i = 0; i < RUNS; i++)); do
  cp bench.dbf pack.dbf; "$BIN" packprep "$DIR"; sync
  t0=$(now); out=$("$BIN" pack "$DIR"); t1=$(now)
  pack_times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}')")
  pack_mb=$(field "$out" 3)
done
ours_pack=$(printf '%s\n' "${pack_times[@]}" | sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}')
copy_new() { rm -f copy.dbf && cp bench.dbf copy.dbf; }
copy_sync() { rm -f copy.dbf && cp bench.dbf copy.dbf && sync -d copy.dbf; }
cp_t=$(median_of copy_new)
cps_t=$(median_of copy_sync)
result "pack, 10% deleted, 2 indexes, whole process (s)" "$ours_pack" "$cp_t" "<= 3.0" "cp to a new file"
result "  the same against a durable copy" "$ours_pack" "$cps_t" "<= 1.5" "cp + sync -d"
rm -f pack.dbf pack1.ntx pack2.ntx copy.dbf seek.sql

# Memory: the same operations on a table a tenth the size.
"$BIN" build "$DIR/small" >/dev/null
"$BIN" seekprep "$DIR/small" $((N / 10))
scan_out=$("$BIN" escan "$DIR")
scan_mb=$(field "$scan_out" 3) scan_anon=$(field "$scan_out" 7)
small_scan=$(field "$("$BIN" escan "$DIR/small")" 3)
small_seek=$(field "$("$BIN" seek "$DIR/small")" 3)
echo
printf 'peak memory (MB)       %10s %10s\n' "$N rec" "$((N / 10)) rec"
printf '  scan                 %10s %10s   (anonymous: %s MB)\n' "$scan_mb" "$small_scan" "$scan_anon"
printf '  seeks                %10s %10s   (anonymous: %s MB; the rest is the mapped files)\n' \
       "$seek_mb" "$small_seek" "$seek_anon"
printf '  index build          %10s\n' "$build_mb"
printf '  pack                 %10s\n' "$pack_mb"
