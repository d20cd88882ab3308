#!/usr/bin/env python3
"""The keys as the common terminals send them, under one TERM.

tmux runs velt (80x24) on a fresh standard installation under the TERM
given; each key is sent as xterm, PuTTY/VT220, rxvt and the Linux console
send it (whatever TERM says), and the screen it reaches is checked: a
function key its window, the cursor keys the cursor or the rows, Alt with an
arrow the calculator's place. A sequence no key has changes nothing (the
next key works as usual). The exit question never shows unless Esc asked for
it, and the program ends only through Esc and "Да".

usage: tmux_keys_e2e.py VELT VELT_INSTALL TERM
Exit 77 (skipped) when tmux is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
TERM = sys.argv[3]
T = Tmux("velt_keys_" + TERM.replace("-", "_"), key_pause=0.05)
EXIT = "Завершить работу с программой?"
E = "\x1b"

# key -> the bytes of each terminal family (one form each where they agree;
# the cursor keys as sent outside the keypad's application mode, which the
# program does not ask for).
FAMILIES = {
    "xterm": {
        "F1": E + "OP", "F3": E + "OR", "F5": E + "[15~", "F8": E + "[19~", "F9": E + "[20~",
        "F10": E + "[21~", "Ins": E + "[2~", "Del": E + "[3~", "Home": E + "[H", "End": E + "[F",
        "PgDn": E + "[6~", "PgUp": E + "[5~", "Down": E + "[B", "Up": E + "[A",
        "CtrlPgDn": E + "[6;5~", "CtrlPgUp": E + "[5;5~", "AltRight": E + "[1;3C",
    },
    "putty": {
        "F1": E + "[11~", "F3": E + "[13~", "F5": E + "[15~", "F10": E + "[21~",
        "Home": E + "[1~", "End": E + "[4~", "Ins": E + "[2~", "Del": E + "[3~",
        "PgDn": E + "[6~", "PgUp": E + "[5~", "Down": E + "[B", "Up": E + "[A",
        "AltRight": E + E + "[C",
    },
    "rxvt": {
        "F1": E + "[11~", "F3": E + "[13~", "F8": E + "[19~", "Home": E + "[7~", "End": E + "[8~",
        "CtrlPgDn": E + "[6^", "CtrlPgUp": E + "[5^", "AltRight": E + E + "[C",
    },
    "linux": {
        "F1": E + "[[A", "F3": E + "[[C", "F5": E + "[[E", "F9": E + "[20~", "F10": E + "[21~",
        "Home": E + "[1~", "End": E + "[4~", "Ins": E + "[2~", "Del": E + "[3~",
    },
}
# Sequences that name no key of the program.
UNKNOWN = [E + "[200~", E + "[1;5X", E + "[99~", E + "[?1;2c", E + "O5Z", E + "[[Z"]
# The window each function key opens from the journal (Esc closes it).
WINDOWS = {
    "F3": "ОСНОВНЫЕ СРЕДСТВА",
    "F5": "Т А Б Л И Ц А  Р А С Ч Е Т О В",
    "F8": "ТЕКУЩАЯ ДАТА",
    "F9": "Н А С Т Р О Й К А",
    "F10": "Словарь",
    "Ins": "Новую каpточку?",
    "Del": "Лицевые счета?",
    "F1": "Любая клавиша - возврат",
}
CALCULATOR = "К А Л Ь К У Л Я Т О Р"
FIRST, LAST = "│   1001 │", "│   8002 │"  # the first and the last asset's number


def fail(what):
    T.fail("TERM=%s: %s" % (TERM, what))


def screen():
    out = T.screen()
    if EXIT in out:
        fail("the exit question opened")
    return out


def wait(pred, what):
    end = time.monotonic() + 10
    while time.monotonic() < end:
        out = screen()
        if pred(out):
            return out
        time.sleep(0.02)
    fail("timed out: " + what)


def row_of_cursor():
    return T.screen().splitlines()[T.cursor()[1]]


def window(family, key, seq):
    title = WINDOWS[key]
    T.raw(seq)
    wait(lambda s: title in s, "%s %s opens %r" % (family, key, title))
    T.keys("Escape")
    wait(lambda s: title not in s, "Esc closes %r" % title)


def quiet(what, seq):
    """`seq` does nothing: F3 right after it opens the totals as always."""
    T.raw(seq + E + "OR")
    wait(lambda s: WINDOWS["F3"] in s, "%s, then F3" % what)
    T.keys("Escape")
    wait(lambda s: WINDOWS["F3"] not in s, "Esc closes the totals")


def moves(family, keys):
    """The cursor keys of a family, each checked by what it moves."""
    x0, y0 = T.cursor()
    if "End" in keys:
        T.raw(keys["End"])
        wait(lambda s: T.cursor()[0] > x0, family + " End: the last column")
        T.raw(keys["Home"])
        wait(lambda s: T.cursor()[0] == x0, family + " Home: the first column")
    if "Down" in keys:
        T.raw(keys["Down"])
        wait(lambda s: T.cursor()[1] == y0 + 1, family + " Down")
        T.raw(keys["Up"])
        wait(lambda s: T.cursor()[1] == y0, family + " Up")
    if "PgDn" in keys:
        T.raw(keys["PgDn"])
        wait(lambda s: FIRST not in s, family + " PgDn: the next window of assets")
        T.raw(keys["PgUp"])
        wait(lambda s: FIRST in row_of_cursor(), family + " PgUp: back to the first")
    if "CtrlPgDn" in keys:
        T.raw(keys["CtrlPgDn"])
        wait(lambda s: LAST in row_of_cursor(), family + " Ctrl-PgDn: the last asset")
        T.raw(keys["CtrlPgUp"])
        wait(lambda s: FIRST in row_of_cursor(), family + " Ctrl-PgUp: the first asset")
    if "AltRight" in keys:
        T.keys("Tab")
        out = wait(lambda s: CALCULATOR in s, "Tab opens the calculator")
        col = next(l.index(CALCULATOR) for l in out.splitlines() if CALCULATOR in l)
        T.raw(keys["AltRight"])
        wait(lambda s: any(l.find(CALCULATOR) == col + 1 for l in s.splitlines()),
             family + " Alt-Right moves the calculator")
        T.keys("Escape")
        wait(lambda s: CALCULATOR not in s, "Esc closes the calculator")


def main():
    if shutil.which("tmux") is None:
        print("tmux missing: skipped")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="velt_keys_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, inst], check=True, capture_output=True)
        T.start_velt(VELT, inst, env="LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=%s" % TERM, width=80,
                     height=24)
        out = wait(lambda s: "В Е Д О М О С Т Ь" in s and FIRST in s, "the journal")
        help_offered = "F1-Помощь" in out
        for family, keys in FAMILIES.items():
            for key, seq in keys.items():
                if key in WINDOWS and key != "F1":
                    window(family, key, seq)
            # F1: its help window where the journal offers it, else nothing.
            if help_offered:
                window(family, "F1", keys["F1"])
            else:
                quiet(family + " F1", keys["F1"])
            moves(family, keys)
        for seq in UNKNOWN:
            quiet("an unknown sequence %r" % seq[1:], seq)
        T.leave_velt(EXIT)
    finally:
        T.kill_server()
        shutil.rmtree(work, ignore_errors=True)
    print("keys under TERM=%s: all passed" % TERM)


main()
