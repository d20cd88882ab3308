#!/usr/bin/env bash
# Start-up and index rebuild of the core (headless), then the real program in
# tmux on the sample installation: time until the journal shows and the
# memory it holds there (the figure to stay under: 30 MB).
set -euo pipefail
BUILD=${1:-build}
"$BUILD/bench/core/velt_core_bench" --benchmark_min_time=0.2

VELT=$(realpath "$BUILD/app/velt")
INSTALL=$(realpath "$BUILD/tools/velt_install")
if ! command -v tmux >/dev/null || [ ! -x "$VELT" ] || [ ! -x "$INSTALL" ]; then
  echo "tmux or the program missing: terminal figures skipped"
  exit 0
fi
WORK=$(mktemp -d /tmp/velt_bench_XXXXXX)
SOCK="$WORK/tmux.sock"
trap 'tmux -S "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
"$INSTALL" --period 2026.12 "$WORK/inst" >/dev/null
export LANG=C.UTF-8 TERM=xterm-256color

measure() {  # $1: label; starts velt, waits for the journal, prints figures, leaves
  rm -f "$WORK/pid"
  local t0 t1
  t0=$(date +%s%N)
  tmux -S "$SOCK" new-session -d -s b -x 80 -y 25 \
    "cd '$WORK/inst' && echo \$\$ > '$WORK/pid' && exec '$VELT'"
  for _ in $(seq 500); do
    tmux -S "$SOCK" capture-pane -p -t b 2>/dev/null | grep -qF "F10-М Е Н Ю" && break
    sleep 0.01
  done
  t1=$(date +%s%N)
  local pid; pid=$(cat "$WORK/pid")
  local rss hwm
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  printf '%-28s journal shown after %4d ms (tmux polling included), RSS %d kB, peak %d kB\n' \
    "$1" $(((t1 - t0) / 1000000)) "$rss" "$hwm"
  tmux -S "$SOCK" send-keys -t b Escape
  sleep 0.2
  tmux -S "$SOCK" send-keys -t b Enter
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
}
measure "first start (builds indexes)"
measure "start with indexes present"
