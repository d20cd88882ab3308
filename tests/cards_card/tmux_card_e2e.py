#!/usr/bin/env python3
"""The asset card in a real terminal: velt runs in tmux (80x25) on a fresh
standard installation; an asset is added through the card with its division
picked from the dictionary, the card is left, and the asset is found in the
journal with F7. Then a second new card, put into service in June: the card
shows its months in service and residual value as they are typed, and F4
charges December. Exit 77 (skipped) when tmux is missing.

usage: tmux_card_e2e.py VELT VELT_INSTALL"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux, read_dbf  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_card_e2e")
tmux, screen, wait_for, keys, text = T.tmux, T.screen, T.wait_for, T.keys, T.text


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_card_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        T.start_velt(VELT, inst)
        wait_for("В Е Д О М О С Т Ь")

        keys("IC")                          # Ins: a new card?
        wait_for("Новую каpточку?")
        keys("Enter")                       # Да
        wait_for("К А Р Т О Ч К А")
        text("7777")
        keys("Enter")                       # number; on to the name
        text("Тестовый станок")
        keys("Enter")                       # name; on to the factory number
        keys("Down", "Down", "Enter")       # year, division: the pick list
        wait_for("Заводоуправление")
        keys("Down", "Down", "Enter")       # the third division
        wait_for("Ремонтно-механ. цех")
        keys("Escape")                      # leave the card
        wait_for("F10-М Е Н Ю")

        keys("C-PPage")                     # the top: the new asset is out of sight
        wait_for("Здание механического цеха")
        if "7777" in screen():
            sys.exit("the new asset is still on the screen:\n" + screen())
        keys("Right", "F7")                 # search in the number column
        wait_for("И С К А Т Ь")
        text("7777")
        keys("Enter")
        out = wait_for("Тестовый станок")
        if "Поиск не удачен" in out:
            sys.exit("the search failed:\n" + out)
        row = next(l for l in out.split("\n") if "7777" in l)
        if "Тестовый станок" not in row:
            sys.exit("the found row is not the new asset:\n" + out)

        keys("IC")                          # a card put into service in June
        wait_for("Новую каpточку?")
        keys("Enter")
        wait_for("К А Р Т О Ч К А")
        text("7778")
        keys("Enter", "Down", "Down", "Down", "Down", "Down")  # name ... the date
        text("150626")                      # fills the date: on to the months
        wait_for("Месяцев    6")
        keys("Down")                        # in service
        text("T")                           # fills the field: on to the coefficient
        keys("Down")                        # the norm
        text("12")
        keys("Enter", "Down", "Down", "Down", "Down", "Down")  # life; method, outputs, liquidation value; cost
        text("120000")
        keys("Enter")
        out = wait_for("Остаточная стоимость.      120000.00")
        keys("F4")                          # calculate this asset
        wait_for("Сделать pачет?")
        keys("Enter")
        wait_for("Расчет выполнен: 1 карточек, 1 проводок")
        keys("Enter")                       # the message, until a key
        out = wait_for("1200.00")           # 120 000.00 x 12 % / 12, in the posting window
        keys("Escape")                      # the posting window
        keys("Escape")                      # the card
        wait_for("F10-М Е Н Ю")

        T.leave_velt()
        period = next(d for d in os.listdir(inst) if d[0].isdigit())
        rows = [r for r in read_dbf(os.path.join(inst, period, "velt.dbf")) if r["NUMBER"] == "7777"]
        if len(rows) != 1 or rows[0]["DIVISION"] != "3" or rows[0]["NAME"] != "Тестовый станок":
            sys.exit("velt.dbf does not hold the new asset as entered: %r" % rows)
        rows = [r for r in read_dbf(os.path.join(inst, period, "velt.dbf")) if r["NUMBER"] == "7778"]
        if len(rows) != 1 or rows[0]["MONTHS"] != "6" or rows[0]["SALDO"] != "120000.00":
            sys.exit("the card put into service in June was stored as %r" % rows)
        charges = [r for r in read_dbf(os.path.join(inst, period, "oborot.dbf")) if r["NUMBER"] == "7778"]
        if [r["SUMMA"] for r in charges] != ["1200.00"]:
            sys.exit("F4 did not charge December: %r" % charges)
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
