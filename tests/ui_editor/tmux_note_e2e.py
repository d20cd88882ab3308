#!/usr/bin/python3
"""The card's note in a real terminal: velt runs in tmux (80x25) on a fresh
standard installation; Enter on the first asset, F3, the old note cleared and
a new one typed (Cyrillic, three lines, longer than one memo block), Esc
keeps it, the card and the program are left; the memo file reads back in
python3-dbf; a restarted program shows the note again. Exit 77 (skipped)
when tmux is missing; a missing python3-dbf is a failure (CI installs it).

usage: tmux_note_e2e.py VELT VELT_INSTALL"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_note_e2e", timeout=15.0)
tmux, screen, wait_for, keys, text = T.tmux, T.screen, T.wait_for, T.keys, T.text

LINE1 = "Первая строка заметки"
LINE2 = "Вторая строка: ёлка №5"
LINE3 = "Длинная строка: " + "абвгд " * 80
NOTE = "\r\n".join([LINE1, LINE2, LINE3])
assert len(NOTE.encode("cp866")) > 512  # more than one memo block


def start(inst):
    T.start_velt(VELT, inst)
    wait_for("В Е Д О М О С Т Ь")


def leave_program():
    T.leave_velt()


def note_in_table(period_dir):
    import dbf
    t = dbf.Table(os.path.join(period_dir, "velt.dbf"))
    t.open()
    try:
        for rec in t:
            if int(rec.number) == 1001:
                return rec.notes
    finally:
        t.close()
    sys.exit("asset 1001 not found by python3-dbf")


def main():
    if shutil.which("tmux") is None:
        return 77
    try:
        import dbf  # noqa: F401
    except ImportError as e:
        sys.exit("missing module (install python3-dbf): %s" % e)
    work = tempfile.mkdtemp(prefix="velt_note_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        period = os.path.join(inst, next(d for d in os.listdir(inst) if d[0].isdigit()))

        start(inst)
        keys("Enter")                        # the card of the first asset, 1001
        wait_for("К А Р Т О Ч К А")
        keys("F3")
        out = wait_for("F5Печать F6Импоpт F7Экспоpт ESCВыход")
        if "Кирпичное" not in out or "Л[001]" not in out:
            sys.exit("the editor does not show the sample note:\n" + out)
        keys("C-y", "C-y")                   # the old note's two lines
        wait_for("Кирпичное", gone=True)
        text(LINE1)
        keys("Enter")
        text(LINE2)
        keys("Enter")
        text(LINE3)
        wait_for("Л[003]")
        wait_for("абвгд")
        keys("Escape")                       # keeps the note
        wait_for("F5Печать", gone=True)
        keys("Escape")                       # leaves the card
        wait_for("F10-М Е Н Ю")
        leave_program()

        got = note_in_table(period)
        if got != NOTE:
            sys.exit("python3-dbf reads the note as %r" % got)

        start(inst)                          # the note is there after a restart
        keys("Enter")
        wait_for("К А Р Т О Ч К А")
        keys("F3")
        out = wait_for("F5Печать")
        for line in (LINE1, LINE2, LINE3[:49]):
            if line not in out:
                sys.exit("after the restart the editor lacks %r:\n%s" % (line, out))
        keys("Escape")
        wait_for("F5Печать", gone=True)
        keys("Escape")
        wait_for("F10-М Е Н Ю")
        leave_program()
        if note_in_table(period) != NOTE:
            sys.exit("the note changed by only being looked at")
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
