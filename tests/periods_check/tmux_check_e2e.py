#!/usr/bin/env python3
"""The month check and the asset history in a real terminal: velt runs in
tmux (80x25) on a fresh standard installation. The check is chosen from the
" Сервис " box (nothing calculated yet: it says so), Enter on the line of a
card that has something to say opens that card; then F5 on a card shows its
history. Exit 77 (skipped) when tmux is missing.

usage: tmux_check_e2e.py VELT VELT_INSTALL"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux, read_dbf  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_check_e2e")
tmux, screen, wait_for, wait_gone, keys = T.tmux, T.screen, T.wait_for, T.wait_gone, T.keys


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_check_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        period = next(d for d in os.listdir(inst) if d[0].isdigit())
        before = read_dbf(os.path.join(inst, period, "velt.dbf"))
        T.start_velt(VELT, inst)
        wait_for("F10-М Е Н Ю")

        keys("F10", "Left", "Left", "Enter")  # " Сервис ", wrapping left from " Учет "
        wait_for("Пpовеpка месяца")
        keys("End", "Up", "Enter")           # the last but one: the check
        wait_for("П Р О В Е Р К А   М Е С Я Ц А")
        wait_for("расчет F4 не выполнен, карточек")
        keys("Enter")                         # the month's line has no card
        wait_for("У этой строки нет карточки")
        keys("Enter")
        wait_gone("У этой строки нет карточки")
        keys("Escape")
        wait_for("F10-М Е Н Ю")

        keys("Enter")                         # the first asset's card
        wait_for("К А Р Т О Ч К А")
        keys("F5")
        out = wait_for("И С Т О Р И Я   К А Р Т О Ч К И")
        if "Инв. N 1001" not in out or "*ДЕКАБРЬ  2026    18450000.00" not in out:
            sys.exit("the history does not show asset 1001 in December:\n" + out)
        keys("Escape")
        wait_for("К А Р Т О Ч К А")
        keys("Escape")
        wait_for("F10-М Е Н Ю")
        T.leave_velt()
        if read_dbf(os.path.join(inst, period, "velt.dbf")) != before:
            sys.exit("the check or the history changed velt.dbf")
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
