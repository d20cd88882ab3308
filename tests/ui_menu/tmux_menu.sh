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
TARGET=m:0
source "$(dirname "$0")/../support/tmux_session.sh"
cleanup() {
  for s in "$WORK"/tmux*.sock; do tmux -S "$s" kill-server 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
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
"$INSTALL" --period 2026.12 "$DIR" >/dev/null || fail "installation not written"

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
