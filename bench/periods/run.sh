#!/usr/bin/env bash
# Monthly calculation and summary totals over a register of N assets (100,000
# by default, VELT_BENCH_ASSETS or the second argument), side by side with
# sqlite3 computing the same 3 postings per asset with INSERT ... SELECT into a
# table indexed on (number, debet, kredit). Both are timed inside their
# process (periods_bench's own clock, sqlite's .timer), medians of
# VELT_BENCH_RUNS (default 3) runs. Figures go to VELT_BENCH_RESULTS as
# "measure|velt|peer|ratio|goal" for bench/run_all.sh's closing table.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-${VELT_BENCH_ASSETS:-100000}}
RUNS=${VELT_BENCH_RUNS:-3}
RESULTS=${VELT_BENCH_RESULTS:-/dev/null}
command -v sqlite3 >/dev/null || { echo "missing sqlite3 (apt-get install sqlite3)"; exit 1; }
echo "cores: $(nproc); assets: $N; medians of $RUNS runs"

median() { sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
result() { # measure velt peer goal peer-name
  local r; r=$(ratio "$2" "$3")
  printf '%-42s %8s   %-30s %8s   ratio %6s   %s\n' "$1" "$2" "$5" "$3" "$r" "$4"
  echo "$1|$2|$3|$r|$4" >>"$RESULTS"
}

tmp=$(mktemp -d /tmp/velt_periods_run.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
for ((i = 0; i < RUNS; i++)); do
  "$BUILD/bench/periods/periods_bench" "$N" | tee -a "$tmp/velt.txt" | sed 's/^/  /'
done
first=$(grep 'into an empty' "$tmp/velt.txt" | awk -F: '{print $2}' | awk '{print $1}' | median)
again=$(grep 'again into' "$tmp/velt.txt" | awk -F: '{print $2}' | awk '{print $1}' | median)
totals=$(grep 'SUMMAVELT' "$tmp/velt.txt" | awk -F: '{print $2}' | awk '{print $1}' | median)
cat_s=$(grep 'cat of the two' "$tmp/velt.txt" | awk -F: '{print $2}' | awk '{print $1}' | median)
totals_cpu=$(grep 'SUMMAVELT CPU' "$tmp/velt.txt" | awk -F: '{print $2}' | awk '{print $1}' | median)

# The same register and formulas as periods_bench: species 1..5 carry
# accounts 21..25 / 2; formulas 1 (accounts from the species), 44/2 and 83/1.
# iif(c, a, b) is a when c <= 0; inr(x) is trunc(x + 0.5).
db=$tmp/peer.db
sqlite3 "$db" <<SQL
CREATE TABLE velt(number INTEGER, species INTEGER, debet REAL, norma REAL);
CREATE TABLE species(d1 INTEGER PRIMARY KEY, debet INTEGER, kredit INTEGER);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $N)
INSERT INTO velt SELECT i, 1 + i % 5, 1000 + (i % 977) * 37.25, 5 + i % 20 FROM s;
INSERT INTO species VALUES (1, 21, 2), (2, 22, 2), (3, 23, 2), (4, 24, 2), (5, 25, 2);
SQL
post_sql() { # verb
  cat <<SQL
PRAGMA mmap_size=4000000000; PRAGMA cache_size=-65536;
DROP TABLE IF EXISTS oborot;
CREATE TABLE oborot(number INTEGER, debet INTEGER, kredit INTEGER, summa REAL);
CREATE UNIQUE INDEX ob ON oborot(number, debet, kredit);
.timer on
$1 INTO oborot
  SELECT v.number, s.debet, s.kredit,
         CASE WHEN CAST(v.debet * v.norma / 12 + 0.5 AS INTEGER) <= 0 THEN 0
              ELSE CAST(v.debet * v.norma / 12 + 0.5 AS INTEGER) / 100.0 END
    FROM velt v LEFT JOIN species s ON s.d1 = v.species
  UNION ALL SELECT number, 44, 2, CAST(debet * 0.1 + 0.5 AS INTEGER) / 100.0 FROM velt
  UNION ALL SELECT number, 83, 1, norma * 2 + species FROM velt;
SQL
}
peer_first=()
for ((i = 0; i < RUNS; i++)); do
  out=$(post_sql "INSERT" | sqlite3 "$db")
  peer_first+=("$(echo "$out" | awk '/Run Time/ {print $4}' | tail -1)")
  rows=$(sqlite3 "$db" "SELECT COUNT(*) FROM oborot;")
  [ "$rows" = "$((3 * N))" ] || { echo "peer: $rows postings, expected $((3 * N))"; exit 1; }
done
peer_first_m=$(printf '%s\n' "${peer_first[@]}" | median)
# Again into the full table: each posting replaces its own.
peer_again=()
for ((i = 0; i < RUNS; i++)); do
  out=$( (post_sql "INSERT"; post_sql "INSERT OR REPLACE" | grep -v 'DROP\|CREATE') | sqlite3 "$db")
  peer_again+=("$(echo "$out" | awk '/Run Time/ {print $4}' | tail -1)")
done
peer_again_m=$(printf '%s\n' "${peer_again[@]}" | median)
echo
# Into the empty table: no slower than the peer, and at 1,000,000 <= 2.5 s.
f4_goal="<= 0.6"
[ "$N" -ge 1000000 ] && f4_goal="<= 0.6 and <= 2.5 s"
result "F4 of $N assets into empty postings (s)" "$first" "$peer_first_m" "$f4_goal" "sqlite3 INSERT ... SELECT"
result "F4 of $N assets again (s)" "$again" "$peer_again_m" "<= 1.0" "sqlite3 INSERT OR REPLACE"
# F3 against cat reading the same two tables in the same run.
f3_goal="reported"
[ "$N" -ge 1000000 ] && f3_goal="<= 3.0"
result "F3 totals of $N assets (s)" "$totals" "$cat_s" "$f3_goal" "cat of the two tables"
# F3 shares its passes out among helper threads: its CPU time beside cat's wall time.
result "F3 totals of $N assets, CPU time (s)" "$totals_cpu" "$cat_s" "reported" "cat of the two tables"

switch_out=$("$BUILD/bench/periods/month_bench" "$N")
echo "$switch_out"
switch_s=$(echo "$switch_out" | awk '/^month switch of/ {for (i = 1; i <= NF; ++i) if ($i == "median") print $(i + 1)}')

# The switch's peer: sqlite3 doing the standard carry-over over the same
# register as month_bench (every asset a depreciation posting, every tenth a
# receipt): the month's turnover summed per asset and pair, every formula of
# the computation table in its order (each value rounded to the kopeck as the
# field holds it), the new month's asset table with the journal's four
# indexes, and the emptied postings table with its index.
sw=$tmp/switch.db
sqlite3 "$sw" <<SQL
CREATE TABLE velt(number INTEGER, name TEXT, division INTEGER, species INTEGER, norma REAL,
                  debet REAL, kredit REAL, asumma REAL, months INTEGER, saldo REAL);
CREATE TABLE oborot(number INTEGER, debet INTEGER, kredit INTEGER, summa REAL);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $N)
INSERT INTO velt SELECT i, '', 0, 1 + i % 8, 5 + i % 20, 10000 + (i % 977) * 37.25,
                        (i % 311) * 3.5, 0, i % 40, 0 FROM s;
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $N)
INSERT INTO oborot SELECT i, CASE WHEN i % 2 THEN 20 ELSE 26 END, 2, 10 + i % 50 FROM s
  UNION ALL SELECT i, 1, 8, 500 FROM s WHERE i % 10 = 0;
CREATE UNIQUE INDEX ob ON oborot(number, debet, kredit);
SQL
switch_sql() {
  cat <<SQL
PRAGMA mmap_size=4000000000; PRAGMA cache_size=-65536;
DROP TABLE IF EXISTS nv; DROP TABLE IF EXISTS nob;
.timer on
CREATE TABLE nv AS
WITH t AS (SELECT number,
    SUM(CASE WHEN debet = 1 AND kredit = 8 THEN summa END) d18,
    SUM(CASE WHEN debet = 1 AND kredit = 87 THEN summa END) d187,
    SUM(CASE WHEN debet = 47 AND kredit = 1 THEN summa END) d471,
    SUM(CASE WHEN debet = 20 AND kredit = 2 THEN summa END) k20,
    SUM(CASE WHEN debet = 23 AND kredit = 2 THEN summa END) k23,
    SUM(CASE WHEN debet = 25 AND kredit = 2 THEN summa END) k25,
    SUM(CASE WHEN debet = 26 AND kredit = 2 THEN summa END) k26,
    SUM(CASE WHEN debet = 44 AND kredit = 2 THEN summa END) k44,
    SUM(CASE WHEN debet = 87 AND kredit = 2 THEN summa END) k87,
    SUM(CASE WHEN debet = 2 AND kredit = 47 THEN summa END) k247
  FROM oborot GROUP BY number),
c AS (SELECT v.number, v.name, v.division, v.species, v.norma,
    ROUND(ROUND(ROUND(v.debet + IFNULL(d18, 0), 2) + IFNULL(d187, 0), 2) - IFNULL(d471, 0), 2) debet,
    ROUND(ROUND(ROUND(ROUND(ROUND(ROUND(ROUND(v.kredit + IFNULL(k20, 0), 2) + IFNULL(k23, 0), 2)
      + IFNULL(k25, 0), 2) + IFNULL(k26, 0), 2) + IFNULL(k44, 0), 2) + IFNULL(k87, 0), 2)
      - IFNULL(k247, 0), 2) kredit,
    ROUND(IFNULL(k20, 0) + IFNULL(k23, 0) + IFNULL(k25, 0) + IFNULL(k26, 0) + IFNULL(k44, 0), 2) asumma,
    v.months + 1 months
  FROM velt v LEFT JOIN t ON t.number = v.number)
SELECT number, name, division, species, norma, debet, kredit, asumma, months,
       ROUND(debet - kredit, 2) saldo FROM c;
CREATE INDEX nv_num ON nv(number);
CREATE INDEX nv_name ON nv(name);
CREATE INDEX nv_div ON nv(division, number);
CREATE INDEX nv_kind ON nv(species, number);
CREATE TABLE nob(number INTEGER, debet INTEGER, kredit INTEGER, summa REAL);
CREATE UNIQUE INDEX nob_key ON nob(number, debet, kredit);
SQL
}
peer_switch=()
for ((i = 0; i < RUNS; i++)); do
  out=$(switch_sql | sqlite3 "$sw")
  peer_switch+=("$(echo "$out" | awk '/Run Time/ {t += $4} END {printf "%.3f", t}')")
  first_months=$(sqlite3 "$sw" "SELECT months || ' ' || asumma FROM nv WHERE number = 1;")
  [ "$first_months" = "2 11.0" ] || { echo "peer switch: asset 1 carried as '$first_months'"; exit 1; }
done
peer_switch_m=$(printf '%s\n' "${peer_switch[@]}" | median)
sw_goal="<= 1.0"
[ "$N" -ge 1000000 ] && sw_goal="<= 1.0 and <= 0.6 s"
result "month switch of $N assets (s)" "$switch_s" "$peer_switch_m" "$sw_goal" "sqlite3 carry-over + indexes"
