#!/usr/bin/env python3
"""The asset register printed in a real terminal: velt runs in tmux (80x25)
on a fresh standard installation with VELT_LPT1 unset; the month's
calculation is run for the current asset (F4), the totals window (F3) is
read, then F10 -> " Печать " -> " Амоpтизац. ведомость " -> by division ->
Да prints to lpt1.txt (UTF-8), whose grand total line must agree with the
totals window. Exit 77 (skipped) when tmux is missing.

usage: tmux_print_e2e.py VELT VELT_INSTALL"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_print_e2e")
tmux, screen, wait_for, wait_gone, keys = T.tmux, T.screen, T.wait_for, T.wait_gone, T.keys
NUM = re.compile(r"-?\d+\.\d\d")


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_print_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        env = "LANG=C.UTF-8 LC_ALL=C.UTF-8"
        tmux("new-session", "-d", "-s", "velt", "-x", "80", "-y", "25",
             "cd '%s' && unset VELT_LPT1 && %s exec '%s'" % (inst, env, VELT))
        wait_for("В Е Д О М О С Т Ь")
        keys("F4")
        wait_for("Сделать pачет?")
        keys("Enter")
        wait_for("Расчет выполнен: 1 карточек")
        keys("Space")
        wait_gone("Расчет выполнен")
        keys("F3")
        out = wait_for("ИЗHОС НА КОНЕЦ")
        rows = out.split("\n")
        top = NUM.findall(rows[11][2:76])  # inside the window's frame
        bottom = NUM.findall(rows[15][2:76])
        if len(top) != 4 or len(bottom) != 4:
            sys.exit("totals window not read:\n" + out)
        charged = float(top[2])
        closing, wear_closing = float(bottom[1]), float(bottom[3])
        if charged == 0:
            sys.exit("the calculation charged nothing:\n" + out)
        keys("Enter")
        wait_gone("ИЗHОС НА КОНЕЦ")

        keys("F10")
        wait_for(" Печать ")
        keys("Right", "Right", "Right", "Enter")
        wait_for("Амоpтизац. ведомость")
        keys("Down", "Enter")
        wait_for("по подpазделению")
        keys("Enter")
        wait_for("Печатать?")
        keys("Enter")
        lpt = os.path.join(inst, "lpt1.txt")
        end = time.monotonic() + 10
        total = None
        while time.monotonic() < end and total is None:
            if os.path.exists(lpt):
                with open(lpt, encoding="utf-8", newline="") as f:
                    for line in f.read().split("\r\n"):
                        if line.lstrip("\f").startswith("ВСЕГО"):
                            total = [float(x) for x in NUM.findall(line)]
            time.sleep(0.1)
        if total is None:
            sys.exit("no grand total in lpt1.txt:\n" + screen() + "\n" + (open(lpt, encoding="utf-8", errors="replace").read()[-600:] if os.path.exists(lpt) else "(no file)"))
        want = [closing, charged, wear_closing, round(closing - wear_closing, 2)]
        if [round(x, 2) for x in total] != [round(x, 2) for x in want]:
            sys.exit("grand total %s, totals window %s" % (total, want))
        wait_for("Печать окончена")  # until a key
        keys("Space")
        wait_gone("Печать окончена")
        wait_for("Амоpтизац. ведомость")  # the print box shows again
        keys("Escape", "Escape")
        wait_for("F10-М Е Н Ю")
        print("ok: grand total", total)
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
