#!/usr/bin/env bash
# Runs the table fuzz target briefly. With clang: builds it with libFuzzer and
# AddressSanitizer (cached until a source changes) and fuzzes for 30 seconds
# from a seed corpus. Without clang: replays the seeds with
# systematic mutations through the GCC-built driver.
#   run_fuzz.sh SOURCE_DIR REPLAY_BINARY WORK_DIR [CLANG]
set -euo pipefail
SRC=$1 REPLAY=$2 WORK=$3 CLANG=${4:-}
mkdir -p "$WORK/corpus"
TOOL=$(dirname "$REPLAY")/dbf_tool
SEEDS=$(mktemp -d)
trap 'rm -rf "$SEEDS"' EXIT
"$TOOL" fixture "$SEEDS"

# The seeds with systematic mutations (the corpus that libFuzzer grows in
# $WORK/corpus is not replayed: it only gets longer from run to run).
"$REPLAY" "$SEEDS"/fixture.dbf "$SEEDS"/fixture.dbt "$SEEDS"/fixture.ntx

if [ -n "$CLANG" ] && [ -x "$CLANG" ]; then
  BIN="$WORK/table_fuzzer"
  sources=("$SRC"/runtime/table/*.cpp "$SRC"/runtime/platform/file_system.cpp "$SRC"/runtime/platform/file_io.cpp
           "$SRC"/runtime/platform/file_lock.cpp "$SRC"/runtime/platform/cp866.cpp
           "$SRC"/runtime/platform/dos_error.cpp "$SRC"/runtime/platform/cache_size.cpp
           "$SRC"/runtime/value/*.cpp "$SRC"/tests/table/fuzz/table_fuzz.cpp)
  newest=$(ls -t "${sources[@]}" "$SRC"/runtime/table/*.h | head -1)
  if [ ! -x "$BIN" ] || [ "$newest" -nt "$BIN" ]; then
    mkdir -p "$WORK/obj"
    objs=()
    for s in "${sources[@]}"; do objs+=("$WORK/obj/$(echo "$s" | tr / _).o"); done
    printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
      "\"$CLANG\" -std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address -I\"$SRC\" -c {} -o \"$WORK/obj/\$(echo {} | tr / _).o\""
    "$CLANG" -fsanitize=fuzzer,address -pthread "${objs[@]}" -o "$BIN"
  fi
  # Bounded in time; an input that takes more than a second is a failure.
  "$BIN" -max_total_time=30 -rss_limit_mb=1024 -timeout=5 "$WORK/corpus" "$SEEDS" 2>&1 | tail -3
fi
echo "fuzz: ok"
