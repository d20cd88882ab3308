#!/usr/bin/python3
"""The accountant's month-end in a real terminal: velt runs in tmux (80x25)
on a fresh standard installation. Three assets are marked and calculated
(F4), F8 switches to January 2027 (Да), and the new month's tables are
checked value by value against the old month's, both read with dbfread:
cost and depreciation absorb the turnover, ASUMMA holds the depreciation
charged, MONTHS one more, the postings table empty. Then F10 -> " Архив " ->
" пеpеключить " opens December again and the card of a calculated asset
shows its posting. Exit 77 (skipped) when tmux is missing.

usage: tmux_month_end.py VELT VELT_INSTALL"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
T = Tmux("velt_month_end", timeout=15.0, key_pause=0.1)
tmux, screen, wait_for, wait_gone, keys = T.tmux, T.screen, T.wait_for, T.wait_gone, T.keys


def table(path):
    t = dbfread.DBF(path, load=True, encoding="cp866")
    return [dict(r) for r in t.records], len(t.deleted)


def check(cond, msg):
    if not cond:
        sys.exit("FAIL: " + msg)


def turnover(rows):
    """(asset, debit, credit) -> the month's amount."""
    out = {}
    for r in rows:
        k = (r["NUMBER"], round(r["DEBET"], 2), round(r["KREDIT"], 2))
        out[k] = out.get(k, 0) + r["SUMMA"]
    return out


def expect_carried(old_assets, old_turnover, new_assets):
    t = turnover(old_turnover)

    def pair(n, d, k):
        return t.get((n, d, k), 0)
    check(len(new_assets) == len(old_assets), "asset count")
    charged_total = 0
    for old, new in zip(old_assets, new_assets):
        n = old["NUMBER"]
        check(new["NUMBER"] == n, "record order of %s" % n)
        charged = sum(pair(n, d, 2) for d in (20, 23, 25, 26, 44))
        debet = old["DEBET"] + pair(n, 1, 8) + pair(n, 1, 87) - pair(n, 47, 1)
        kredit = old["KREDIT"] + charged + pair(n, 87, 2) - pair(n, 2, 47)
        for field, want in (("DEBET", debet), ("KREDIT", kredit), ("ASUMMA", charged),
                            ("SALDO", debet - kredit), ("MONTHS", old["MONTHS"] + 1)):
            check(abs(new[field] - want) < 0.005,
                  "asset %s %s: %r, expected %r" % (n, field, new[field], want))
        for field in ("NAME", "DIVISION", "SPECIES", "NORMA", "DATE_IN", "NOTES"):
            check(new[field] == old[field], "asset %s %s changed" % (n, field))
        charged_total += charged
    return charged_total


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_month_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, "--period", "2026.12", inst], check=True, capture_output=True)
        dec, jan = os.path.join(inst, "2026.12"), os.path.join(inst, "2027.01")
        T.start_velt(VELT, inst)
        wait_for("F10-М Е Н Ю")

        keys("Space", "Down", "Space", "Down", "Space", "Home")  # mark the first three
        wait_for("Помечено 3")
        keys("F4")
        wait_for("Сделать pачет?")
        keys("Enter")                        # Да
        wait_gone("Сделать pачет?")
        wait_for("Расчет выполнен: 3 карточек")
        keys("Space")
        wait_gone("Расчет выполнен")
        # The question goes before the calculation ends: wait for its postings.
        end = time.monotonic() + 15
        while True:
            try:
                posted, _ = table(os.path.join(dec, "oborot.dbf"))
            except Exception:  # read while being written
                posted = []
            if len(posted) == 3 or time.monotonic() > end:
                break
            time.sleep(0.05)
        check(len(posted) == 3, "three postings after F4: %r" % posted)

        keys("F8")
        wait_for("ТЕКУЩАЯ ДАТА")
        keys("Enter")                        # the month: the pick list
        wait_for("СЕHТЯБРЬ")
        keys("Home", "Enter")                # ЯHВАРЬ
        keys("Right", "Enter")               # the year
        tmux("send-keys", "-t", "velt", "-l", "2027")
        wait_for("2027")
        keys("Escape")
        wait_for("Будем переводить на новый месяц?")
        keys("Enter")                        # Да
        # Only three cards are calculated: the month check asks first.
        wait_for("Замечаний проверки:")
        keys("Home", "Enter")                # Да, all the same
        wait_for("ЯHВАРЬ 2027г.")
        wait_for("F10-М Е Н Ю")
        wait_gone("Ж д и т е")
        wait_gone("Сортирую")
        wait_gone("Помечено")                # the marks went with the old month

        old_assets, _ = table(os.path.join(dec, "velt.dbf"))
        old_turnover, _ = table(os.path.join(dec, "oborot.dbf"))
        check(old_turnover == posted, "the old month's postings unchanged by the switch")
        new_assets, _ = table(os.path.join(jan, "velt.dbf"))
        new_turnover, deleted = table(os.path.join(jan, "oborot.dbf"))
        check(new_turnover == [] and deleted == 0, "the new month's turnover is empty")
        charged = expect_carried(old_assets, old_turnover, new_assets)
        check(charged > 0, "depreciation was carried over")
        check(sum(1 for a in new_assets if a["ASUMMA"] != 0) == 3, "ASUMMA only where charged")
        check(not any(n.startswith((".new.", "replaced.")) for n in os.listdir(inst)),
              "no scratch left: %r" % os.listdir(inst))

        keys("F10")
        wait_for("Учет      Словарь      Индекс      Печать      Сервис      Архив")
        keys("Left", "Enter")                # the last title: " Архив "
        wait_for("пеpеключить")
        keys("Down", "Down", "Enter")
        wait_for("А Р Х И В")
        out = wait_for("ДЕКАБРЬ  2026")
        check("ЯHВАРЬ  2027" in out, "both months listed:\n" + out)
        keys("Enter")                        # the oldest: December 2026
        wait_for("ДЕКАБРЬ 2026г.")
        wait_gone("А Р Х И В")
        keys("Enter")                        # the card of 1001 with its postings
        out = wait_for("К А Р Т О Ч К А")
        amount = "%.2f" % posted[0]["SUMMA"]
        out = wait_for(amount)
        keys("Escape")
        wait_for("F10-М Е Н Ю")
        after, _ = table(os.path.join(dec, "oborot.dbf"))
        check(after == posted, "December's postings unchanged")

        T.leave_velt()
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
