#!/usr/bin/env python3
"""The screen is the window: velt in tmux windows of 80x24, 80x25 and
132x43 on a fresh standard installation.

  - 80x24: the journal's bottom edge is the last row; the card, its posting
    window, the totals and the settings are whole, their key legends on the
    last row;
  - 80x25: the journal's bottom edge on row 24;
  - 132x43: the journal shows every asset and reaches the right edge; the
    menu bar and its box keep their 80-column places, the totals are whole;
  - a resize while the settings are open, larger or smaller, shows them
    whole at once, and the journal fills the new window when they close; a
    smaller window redraws the journal at once.

usage: tmux_geometry_e2e.py VELT VELT_INSTALL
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
T = Tmux("velt_geometry_e2e", key_pause=0.05)
TITLE, MENU = "В Е Д О М О С Т Ь", "F10-М Е Н Ю"
SETTINGS, TOTALS = "Н А С Т Р О Й К А", "ОСНОВНЫЕ СРЕДСТВА"
CARD = "К А Р Т О Ч К А"


def fail(what):
    T.fail(what)


def wait(pred, what):
    end = time.monotonic() + 10
    while time.monotonic() < end:
        rows = T.screen().split("\n")
        if pred(rows):
            return rows
        time.sleep(0.02)
    fail("timed out: " + what)


def on_row(row, text):
    return lambda rows: len(rows) > row and text in rows[row]


def box(rows, title):
    """Top, bottom, left and right of the frame around `title`: the frame
    row holding the title, and the rows below it, as far as the frame's
    corner columns go on in frame characters; None without a bottom edge."""
    top = next(i for i, r in enumerate(rows) if title in r)
    line = rows[top]
    at = line.index(title)
    left, right = at, at + len(title)
    if left > 0 and line[left - 1] == " ":  # the blanks around a title
        left -= 1
    if right < len(line) and line[right] == " ":
        right += 1
    while left > 0 and line[left - 1] in "█▀═╔":
        left -= 1
    while right < len(line) and line[right] in "█▀═╗":
        right += 1
    bottom = top + 1
    while bottom < len(rows) and len(rows[bottom]) >= right and rows[bottom][left] in "█║╚▄":
        if rows[bottom][left:right].strip("█═▄╚╝") == "":
            return top, bottom, left, right - 1
        bottom += 1
    return None  # no bottom edge (yet)


def whole(title, width, height):
    """The window `title` with its frame inside the screen."""
    def check(rows):
        if not any(title in r for r in rows):
            return False
        frame = box(rows, title)
        if frame is None:
            return False
        top, bottom, left, right = frame
        return 0 <= top < bottom < height and 0 <= left < right < width
    return check


def journal(width, height):
    """The journal's frame fills the window: title on top, the menu label on
    the last row, the right edge in the last column, the selection line
    across."""
    def check(rows):
        return (len(rows) >= height and TITLE in rows[0] and MENU in rows[height - 1]
                and len(rows[3]) == width and rows[3][width - 1] == "█"
                and rows[height - 3].replace(" В Ы Б О Р К А ", "") == "█" * (width - 15))
    return check


def assets(rows):
    return sum(1 for r in rows if r.startswith("█  │ "))


def start(inst, width, height):
    T.new_server()
    T.start_velt(VELT, inst, width=width, height=height)
    return wait(journal(width, height), "the journal at %dx%d" % (width, height))


def small(inst):
    start(inst, 80, 24)
    T.keys("Enter")
    wait(lambda r: CARD in r[0] and "М Е Н Ю:" in r[23], "the card, its legend on the last row")
    T.keys("F2")
    wait(lambda r: "INS" in r[23] and "╚" in r[21], "the posting window above the legend")
    T.keys("Escape", "Escape")
    wait(journal(80, 24), "back in the journal")
    for key, title in (("F3", TOTALS), ("F9", SETTINGS)):
        T.keys(key)
        wait(whole(title, 80, 24), "%s whole at 80x24" % title)
        T.keys("Escape")
        wait(lambda r: not any(title in l for l in r), "%s closed" % title)
    T.leave_velt()


def standard(inst):
    rows = start(inst, 80, 25)
    if assets(rows) != 19:
        fail("80x25 shows %d assets, 19 expected" % assets(rows))
    T.leave_velt()


def large(inst):
    rows = start(inst, 132, 43)
    if assets(rows) != 32:
        fail("132x43 shows %d assets, all 32 expected" % assets(rows))
    T.keys("F10", "Enter")
    rows = wait(lambda r: "Коppектиpовать" in "".join(r), "the menu's first box")
    item = next(r for r in rows if "Коppектиpовать" in r)
    bar_end = rows[1].index("█", rows[1].index("Архив"))
    box_end = item.index("█", item.index("Коppектиpовать"))
    if (bar_end, box_end) != (74, 26):
        fail("the menu bar ends in column %d, its box in %d: 74 and 26, as on 80 columns"
             % (bar_end, box_end))
    T.keys("Escape", "Escape")
    wait(journal(132, 43), "back in the journal")
    T.keys("F3")
    wait(whole(TOTALS, 132, 43), "the totals whole at 132x43")
    T.keys("Escape")
    wait(lambda r: not any(TOTALS in l for l in r), "the totals closed")

    # Smaller while the journal waits: drawn afresh at once.
    T.resize(80, 24)
    wait(journal(80, 24), "the journal redrawn at 80x24")
    # Larger while a dialog is open: the dialog whole at once, the journal
    # filling the window as soon as it closes.
    T.keys("F9")
    wait(whole(SETTINGS, 80, 24), "the settings at 80x24")
    T.resize(132, 43)
    wait(lambda r: len(r) >= 43 and whole(SETTINGS, 132, 43)(r), "the settings after the resize")
    T.keys("Escape")
    wait(journal(132, 43), "the journal fills 132x43 after the settings")
    # Smaller while a dialog is open: the dialog (in the middle) stays whole
    # in view, and the journal fits the window once it closes.
    T.keys("F9")
    wait(whole(SETTINGS, 132, 43), "the settings at 132x43")
    T.resize(80, 24)
    wait(whole(SETTINGS, 80, 24), "the settings whole in the smaller window")
    T.keys("Escape")
    wait(journal(80, 24), "the journal fits 80x24 after the settings")
    T.leave_velt()


def main():
    if shutil.which("tmux") is None:
        print("tmux missing: skipped")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="velt_geometry_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, inst], check=True, capture_output=True)
        small(inst)
        standard(inst)
        large(inst)
    finally:
        T.kill_server()
        shutil.rmtree(work, ignore_errors=True)
    print("geometry: all stages passed")


main()
