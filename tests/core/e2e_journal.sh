#!/usr/bin/env bash
# The program in a real terminal: tmux 80x25 on a fresh installation. Marks two
# assets, checks the journal's screen, starts a second copy in the same
# working directory (it must end at once with a clear message), leaves the
# first with Esc / "Да" and checks that the tables are intact.
#
#   e2e_journal.sh VELT VELT_INSTALL        (exit 77: no tmux, skipped)
set -u
VELT=$(realpath "$1")
INSTALL=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color

WORK=$(mktemp -d /tmp/velt_e2e_XXXXXX)
SOCK="$WORK/tmux.sock"
TARGET=e2e:0
source "$(dirname "$0")/../support/tmux_session.sh"
cleanup() { TM kill-server 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
# Records in a dBASE III table (header bytes 4..7) and whether the file length
# agrees with the header: header + records + end-of-file mark.
table_check() {
  python3 - "$1" <<'EOF'
import struct, sys, os
data = open(sys.argv[1], 'rb').read()
n, hlen, rlen = struct.unpack('<IHH', data[4:12])
ok = len(data) in (hlen + n * rlen, hlen + n * rlen + 1)
print(n, 'intact' if ok else 'damaged')
EOF
}

DIR="$WORK/inst"
"$INSTALL" --period 2026.12 "$DIR" >/dev/null || fail "installation not written"
PERIOD=$(ls -d "$DIR"/[0-9]*.[0-9]* | head -1)
BEFORE=$(table_check "$PERIOD/velt.dbf")

# The shell stays a while after velt ends, so that a failure can still be shown.
TM new-session -d -s e2e -x 80 -y 25 "cd '$DIR' && '$VELT'; echo \$? > '$WORK/rc1'; sleep 20"
wait_for "В Е Д О М О С Т Ь"
wait_for "ДЕКАБРЬ 2026г."
wait_for "F10-М Е Н Ю"

TM send-keys -t e2e:0 Space Down Space
wait_for "Помечено 2"
SHOT=$(screen)
[ "$(printf '%s\n' "$SHOT" | grep -c '^█►')" = 2 ] || fail "two ► marks expected"
printf '%s\n' "$SHOT" | head -1 | grep -qF "█ В Е Д О М О С Т Ь █" || fail "journal title"
printf '%s\n' "$SHOT" | tail -1 | grep -qF "██Помечено 2████" || fail "marks counter"

# A second copy in the same working directory: refused at once.
TM new-window -d -t e2e:1 "cd '$DIR' && '$VELT' 2> '$WORK/err2'; echo \$? > '$WORK/rc2'; sleep 20"
wait_file "$WORK/rc2"
[ "$(cat "$WORK/rc2")" = 1 ] || fail "second copy: exit status $(cat "$WORK/rc2"), 1 expected"
grep -qF "$DIR" "$WORK/err2" || fail "second copy's message does not name the directory"
grep -qF "config.vlt" "$WORK/err2" || fail "second copy's message does not name config.vlt"

# The first copy goes on: one more mark, then Esc / "Да".
TM send-keys -t e2e:0 Down Space
wait_for "Помечено 3"
TM send-keys -t e2e:0 Escape
wait_for "Завершить работу с программой?"
TM send-keys -t e2e:0 Enter
wait_file "$WORK/rc1"
[ "$(cat "$WORK/rc1")" = 0 ] || fail "exit status $(cat "$WORK/rc1")"

AFTER=$(table_check "$PERIOD/velt.dbf")
[ "$AFTER" = "$BEFORE" ] || fail "asset table: before '$BEFORE', after '$AFTER'"
[ "${AFTER#* }" = intact ] || fail "asset table $AFTER"
for t in "$DIR/config.vlt" "$PERIOD/oborot.dbf"; do
  [ "$(table_check "$t" | cut -d' ' -f2)" = intact ] || fail "$t damaged"
done

# Without an installation: a clear message, status 1, nothing written.
EMPTY="$WORK/empty"; mkdir "$EMPTY"
(cd "$EMPTY" && "$VELT" 2> "$WORK/err3" < /dev/null; echo $? > "$WORK/rc3")
[ "$(cat "$WORK/rc3")" = 1 ] || fail "no installation: exit status $(cat "$WORK/rc3")"
grep -qF "$EMPTY" "$WORK/err3" && grep -qF "velt_install" "$WORK/err3" || fail "no installation: message"
[ -z "$(ls -A "$EMPTY")" ] || fail "no installation: files written"

echo "1 passed, 0 failed"
