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
f4_goal="<= 1.0"
[ "$N" -ge 1000000 ] && f4_goal="<= 1.0 and <= 2.5 s"
result "F4 of $N assets into empty postings (s)" "$first" "$peer_first_m" "$f4_goal" "sqlite3 INSERT ... SELECT"
result "F4 of $N assets again (s)" "$again" "$peer_again_m" "<= 1.0" "sqlite3 INSERT OR REPLACE"
echo "F3 totals of $N assets (s)|$totals|0.4|$(ratio "$totals" 0.4)|<= 0.4 s at 1M: ratio <= 1" >>"$RESULTS"
echo "F3 totals of $N assets: $totals s (goal at 1,000,000: <= 0.4 s)"

"$BUILD/bench/periods/month_bench" "$N"
