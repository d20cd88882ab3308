#!/usr/bin/env python3
"""velt in a real terminal where the terminal is not what the program would
like: tmux runs it on a fresh standard installation

  - with the pointer moving over the deletion question (and the wheel on
    the journal, which moves the cursor a row): by default the
    terminal is asked for clicks and drags only, and a motion report with no
    button held changes nothing ("Нет" stays highlighted); with
    VELT_MOUSE_MOTION=1 any motion is asked for and the same motion flips
    the answer;
  - under LANG=C (no UTF-8 in the locale): the Russian texts and the frames
    are shown all the same;
  - in a window smaller than 80x24: the message says how to leave, and Esc
    ends the program with the tables intact.

Every stage waits for its screen and fails with the screen shown; each run
must end with exit status 0. Exit 77 (skipped) when tmux is missing.

usage: tmux_terminal_e2e.py VELT VELT_INSTALL"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
# Each run gets a tmux server of its own (Tmux.new_server).
T = Tmux("velt_terminal_e2e", key_pause=0.1)
tmux, screen, fail, wait_for, keys = T.tmux, T.screen, T.fail, T.wait_for, T.keys
QUESTION = "Лицевые счета?"


def mouse_report(code, col, row):
    """What a terminal sends for a mouse event in the X10 encoding that
    ncurses reads under tmux's TERM: code 35 is motion with no button held."""
    tmux("send-keys", "-t", "velt", "-l", "\x1b[M" + chr(32 + code) + chr(33 + col) + chr(33 + row))
    time.sleep(0.15)


def pane_flag(name):
    return tmux("display", "-p", "-t", "velt", "#{%s}" % name).strip()


def colours(line_with_escapes):
    """(text, colour) runs of a line captured with its escapes: the SGR
    state in effect for each run of text."""
    state = {"fg": None, "bg": None, "bold": False, "rev": False}
    runs = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line_with_escapes):
        if not part.startswith("\x1b["):
            if part:
                runs.append((part, tuple(sorted(state.items()))))
            continue
        params = [int(p) if p else 0 for p in part[2:-1].split(";")]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                state = {"fg": None, "bg": None, "bold": False, "rev": False}
            elif p == 1:
                state["bold"] = True
            elif p == 22:
                state["bold"] = False
            elif p == 7:
                state["rev"] = True
            elif p == 27:
                state["rev"] = False
            elif p in (38, 48) and i + 2 < len(params):
                state["fg" if p == 38 else "bg"] = params[i + 2]
                i += 2
            elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                state["fg"] = p
            elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                state["bg"] = p
            i += 1
    return runs


def colour_of(line_with_escapes, word):
    return next((c for t, c in colours(line_with_escapes) if word in t), None)


def highlighted(rows, row):
    """The answers of the question drawn in another colour than its text."""
    box = colour_of(rows[row - 2], QUESTION)
    return [w for w in ("Да", "Нет") if colour_of(rows[row], w) not in (None, box)]


def cursor_row():
    """The journal row whose mark column is lit (the current record)."""
    for i, line in enumerate(screen(escapes=True).splitlines()):
        runs = colours(line)
        if len(runs) > 1 and runs[0][0] == "█" and dict(runs[1][1])["bg"] == 47:
            return i
    return None


def record_count(path):
    with open(path, "rb") as f:
        data = f.read()
    n, hlen, rlen = struct.unpack("<IHH", data[4:12])
    return n if len(data) in (hlen + n * rlen, hlen + n * rlen + 1) else None


def installation(work):
    path = os.path.join(work, "inst")
    if not os.path.exists(path):
        subprocess.run([INSTALL, "--period", "2026.12", path], check=True, capture_output=True)
    return path


class Run:
    """One velt in a tmux window of the given size, with extra environment."""

    def __init__(self, work, env="", width=80, height=25):
        self.dir = installation(work)
        T.new_server()
        self.rc = os.path.join(work, "rc")
        if os.path.exists(self.rc):
            os.remove(self.rc)
        tmux("new-session", "-d", "-s", "velt", "-x", str(width), "-y", str(height),
             "cd '%s' && env %s '%s'; echo $? > '%s'; sleep 30" % (self.dir, env, VELT, self.rc))

    def leave(self):
        keys("Escape")
        wait_for("Завершить работу с программой?")
        keys("Enter")  # "Да" is the first answer
        return self.finished()

    def finished(self):
        end = time.monotonic() + 10
        while time.monotonic() < end:
            if os.path.exists(self.rc) and open(self.rc).read().strip():
                rc = open(self.rc).read().strip()
                tmux("kill-server", check=False)
                # The server goes away in the background: a new session made
                # before it has would reach the dying one.
                gone = time.monotonic() + 5
                while time.monotonic() < gone and subprocess.run(
                        ["tmux", "-L", T.socket, "list-sessions"], capture_output=True).returncode == 0:
                    time.sleep(0.05)
                time.sleep(0.2)
                return rc
            time.sleep(0.05)
        fail("velt did not end")


def deletion_question(run):
    wait_for("В Е Д О М О С Т Ь")
    keys("DC")
    out = wait_for(QUESTION)
    row = next(i for i, l in enumerate(out.splitlines()) if "Нет" in l and "Да" in l)
    col = out.splitlines()[row].index("Нет")
    return row, col


def answers_after_motion(row, col, expect):
    """Moves the pointer over the answers (one cell right, back, right
    again: three moves, each flips the answer when motion counts), then
    presses Right, which flips it once more: its effect on the screen shows
    that the motion before it was read. Returns the answer highlighted then
    (waiting up to 10 s for `expect`)."""
    for c in (col - 6, col - 5, col - 6, col - 5):
        mouse_report(35, c, row)
    keys("Right")
    end = time.monotonic() + 10
    while True:
        got = highlighted(screen(escapes=True).splitlines(), row)
        if got == [expect] or time.monotonic() > end:
            return got
        time.sleep(0.05)


def mouse(work):
    run = Run(work)
    row, col = deletion_question(run)
    if pane_flag("mouse_all_flag") != "0" or pane_flag("mouse_button_flag") != "1":
        fail("default mouse mode: all-motion %s, button-motion %s (0 and 1 expected)"
             % (pane_flag("mouse_all_flag"), pane_flag("mouse_button_flag")))
    end = time.monotonic() + 10
    while highlighted(screen(escapes=True).splitlines(), row) != ["Нет"]:
        if time.monotonic() > end:
            fail("the question does not start on \"Нет\"")
        time.sleep(0.05)
    # The motion is left out: Right alone moves "Нет" to "Да".
    got = answers_after_motion(row, col, "Да")
    if got != ["Да"]:
        fail("pointer motion without a button changed the answer (%r after Right)" % got)
    keys("Left")  # back to "Нет": nothing is deleted
    keys("Enter")
    out = wait_for("В Ы Б О Р К А")
    if QUESTION in out:
        fail("the question stayed")
    # The wheel: one notch down moves the journal's cursor one row.
    first = cursor_row()
    mouse_report(65, 40, 10)
    end = time.monotonic() + 10
    while cursor_row() != (first + 1 if first is not None else -1) and time.monotonic() < end:
        time.sleep(0.05)
    if first is None or cursor_row() != first + 1:
        fail("the wheel did not move the cursor a row down (%r -> %r)" % (first, cursor_row()))
    if run.leave() != "0":
        fail("exit status after the mouse test")

    run = Run(work, env="VELT_MOUSE_MOTION=1")
    row, col = deletion_question(run)
    if pane_flag("mouse_all_flag") != "1":
        fail("VELT_MOUSE_MOTION=1 does not ask for all motion")
    # Three moves and Right: four flips, "Нет" again.
    got = answers_after_motion(row, col, "Нет")
    if got != ["Нет"]:
        fail("with VELT_MOUSE_MOTION=1 each move should flip the answer (%r after Right)" % got)
    keys("Escape")
    wait_for("В Ы Б О Р К А")
    if run.leave() != "0":
        fail("exit status after VELT_MOUSE_MOTION")


def plain_locale(work):
    run = Run(work, env="-u LC_ALL -u LC_CTYPE -u LC_MESSAGES LANG=C")
    out = wait_for("В Е Д О М О С Т Ь")
    first = out.splitlines()[0]
    if "ДЕКАБРЬ 2026г." not in first or "█" not in first:
        fail("title row under LANG=C: %r" % first)
    if "═" not in out or "│" not in out:
        fail("frames under LANG=C")
    if run.leave() != "0":
        fail("exit status under LANG=C")


def small_window(work):
    inst = installation(work)
    period = [d for d in os.listdir(inst) if re.match(r"\d{4}\.\d{2}$", d)][0]
    table = os.path.join(inst, period, "velt.dbf")
    before = record_count(table)
    run = Run(work, width=60, height=20)
    out = wait_for("Esc")
    for want in ("80x24", "Увеличьте окно или нажмите Esc", "press Esc to leave"):
        if want not in out.replace("\n", " "):
            fail("the message of the small window lacks %r" % want)
    keys("Escape")
    if run.finished() != "0":
        fail("Esc on the small window: exit status")
    if record_count(table) != before:
        fail("asset table after leaving the small window")


def main():
    if shutil.which("tmux") is None:
        print("tmux missing: skipped")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="velt_terminal_e2e_")
    try:
        mouse(work)
        plain_locale(work)
        small_window(work)
    finally:
        T.kill_server()
        shutil.rmtree(work, ignore_errors=True)
    print("terminal: all stages passed")


main()
