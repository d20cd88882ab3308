#!/usr/bin/env python3
"""The glossary in a real terminal: velt runs in tmux (80x25) on a fresh
standard installation. F10, the " Словарь " box, the divisions; Ins adds a
division with a Cyrillic name; Esc back to the journal; Ins there makes a
new card whose division is picked from the look-up, where the new division
stands at once. The tables are checked after the program has ended.
Exit 77 (skipped) when tmux is missing.

usage: tmux_gloss_e2e.py VELT VELT_INSTALL"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux, read_dbf  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_gloss_e2e")
tmux, screen, wait_for, keys, text = T.tmux, T.screen, T.wait_for, T.keys, T.text
NAME = "Склад гот. продукции"  # fills the 20 characters of D2


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_gloss_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        T.start_velt(VELT, inst)
        wait_for("В Е Д О М О С Т Ь")

        keys("F10")                          # the bar, on " Учет "
        wait_for(" Словарь ")
        keys("Right", "Enter")               # the box of " Словарь "
        wait_for(" Подразделения ")
        keys("Down", "Enter")                # the divisions' glossary screen
        wait_for('С Л О В А Р Ь "Подразделения"')
        wait_for("Фирменный магазин")
        keys("IC")                           # a blank entry
        keys("Enter")
        text("7")
        keys("Enter", "Right")
        text(NAME + "!")                     # one past the width: refused
        keys("Enter")                        # the edit ends
        out = wait_for(NAME)
        row = next(l for l in out.split("\n") if NAME in l)
        if "  7 │" not in row:
            sys.exit("the new division is not shown with its code:\n" + out)
        keys("Escape")                       # the box again
        wait_for(" Виды осн. средств ")
        keys("Escape", "Escape")             # the bar, the journal
        wait_for("F10-М Е Н Ю")

        keys("IC")                           # Ins in the journal: a new card?
        wait_for("Новую каpточку?")
        keys("Enter")
        wait_for("К А Р Т О Ч К А")
        text("7778")
        keys("Enter")                        # number; on to the name
        text("Стеллаж")
        keys("Enter")                        # name; on to the factory number
        keys("Down", "Down", "Enter")        # year, division: the look-up
        wait_for("Заводоуправление")
        keys("C-NPage")                      # the last in code order
        wait_for(NAME)
        keys("Enter")
        out = wait_for("К А Р Т О Ч К А")
        card_row = next((l for l in out.split("\n") if "Подразделение" in l), "")
        if NAME not in card_row:
            sys.exit("the card does not show the new division:\n" + out)
        keys("Escape")                       # leave the card
        wait_for("F10-М Е Н Ю")

        T.leave_velt()
        period = next(d for d in os.listdir(inst) if d[0].isdigit())
        divisions = read_dbf(os.path.join(inst, period, "division.dic"))
        if {"D1": "7", "D2": NAME} not in [{"D1": r["D1"], "D2": r["D2"]} for r in divisions]:
            sys.exit("division.dic lacks the new division: %r" % divisions)
        assets = [r for r in read_dbf(os.path.join(inst, period, "velt.dbf")) if r["NUMBER"] == "7778"]
        if len(assets) != 1 or assets[0]["DIVISION"] != "7":
            sys.exit("velt.dbf does not hold the new asset with the new division: %r" % assets)
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
