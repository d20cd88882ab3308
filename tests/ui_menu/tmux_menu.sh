#!/usr/bin/env bash
# The main menu and the settings dialog in a real terminal: tmux 80x25 on a
# fresh installation. F10 -> " Учет " -> " Расчитать {F4}" must ask the
# calculation question; F9 -> item 5 (the form feed) three times and item 3
# (the calculation dictionary) once, then a restart must show the form feed
# as it was left and the dictionary back on species.
#
#   tmux_menu.sh VELT VELT_INSTALL        (exit 77: no tmux, skipped)
set -u
VELT=$(realpath "$1")
INSTALL=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color

WORK=$(mktemp -d /tmp/velt_menu_e2e_XXXXXX)
# One server per start: a new session right after kill-server on the same
# socket may find the old server still exiting.
SOCK="$WORK/tmux0.sock"
TM() { tmux -S "$SOCK" "$@"; }
cleanup() {
  for s in "$WORK"/tmux*.sock; do tmux -S "$s" kill-server 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- screen ---"; TM capture-pane -p -t m:0 2>&1 | head -30
  exit 1
}
screen() { TM capture-pane -p -t m:0; }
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
  for k in "$@"; do TM send-keys -t m:0 "$k"; sleep 0.15; done
}
start() {  # start N: the program in a fresh server, its status into rcN
  TM kill-server 2>/dev/null
  SOCK="$WORK/tmux$1.sock"
  TM new-session -d -s m -x 80 -y 25 "cd '$DIR' && '$VELT'; echo \$? > '$WORK/rc$1'; sleep 20"
  wait_for "F10-М Е Н Ю"
}
leave() {  # leave N
  keys Escape
  wait_for "Завершить работу с программой?"
  keys Enter
  wait_file "$WORK/rc$1"
  [ "$(cat "$WORK/rc$1")" = 0 ] || fail "exit status $(cat "$WORK/rc$1")"
}

DIR="$WORK/inst"
"$INSTALL" "$DIR" >/dev/null || fail "installation not written"

start 1
keys F10
wait_for "Учет      Словарь      Индекс      Печать      Сервис      Архив"
keys Enter
wait_for "Создать      {INS}"
keys Down Down Down Down Enter
wait_for "Сделать pачет?"
wait_gone "Создать      {INS}"
keys Escape
wait_gone "Сделать pачет?"

keys F9
wait_for "Н А С Т Р О Й К А"
wait_for "Перевод листа: ДА"
wait_for "Pасчет по: ВИДУ ОС"
keys Up Enter
wait_for "Перевод листа: НЕТ"
keys Enter
wait_for "Перевод листа: ДА"
keys Enter
wait_for "Перевод листа: НЕТ"
keys Up Up Enter
wait_for "Pасчет по: ПОДPАЗДЕЛЕHИЮ"
keys Escape
wait_gone "Н А С Т Р О Й К А"
leave 1

start 2
keys F9
wait_for "Н А С Т Р О Й К А"
wait_for "Перевод листа: НЕТ"
wait_for "Pасчет по: ВИДУ ОС"
keys Escape
wait_gone "Н А С Т Р О Й К А"
leave 2

echo "1 passed, 0 failed"
