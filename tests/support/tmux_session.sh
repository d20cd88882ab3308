# What the shell scenarios share, sourced after setting SOCK (the tmux
# server's socket) and TARGET (the pane, as "session:window").
TM() { tmux -S "$SOCK" "$@"; }
fail() {
  echo "FAIL: $*"
  echo "--- screen ---"; TM capture-pane -p -t "$TARGET" 2>&1 | head -30
  exit 1
}
screen() { TM capture-pane -p -t "$TARGET"; }
# Waits (up to 10 s) until the screen shows / no longer shows the text.
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no \"$1\" on the screen"
}
wait_gone() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "\"$1\" still on the screen"
}
wait_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "$1 never written"
}
# One key at a time, so that Esc is never read together with the next key.
keys() {
  for k in "$@"; do TM send-keys -t "$TARGET" "$k"; sleep 0.15; done
}
