#!/usr/bin/env python3
"""The register exported while the program runs: velt runs in tmux (80x25)
on a fresh standard installation; the month's calculation is run for the
current asset (F4) and the totals window (F3) is read. With velt still
running, velt_export writes a workbook and CSV files; every file of the
installation is unchanged by it. The workbook, read with openpyxl, agrees
with the tables read with dbfread (record counts, a Cyrillic name, amounts,
a date, a logical, a dictionary text, the posting the calculation made) and
its totals sheet with the totals window. Exit 77 (skipped) without tmux.

usage: export_e2e.py VELT VELT_INSTALL VELT_EXPORT"""
import csv
import datetime
import hashlib
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402
from export_common import check, export, install, period_of, scratch, sheet_formats, sheet_rows, table

VELT, INSTALL, EXPORT = (os.path.abspath(a) for a in sys.argv[1:4])
T = Tmux("velt_export_e2e", key_pause=0.1)
tmux, screen, wait_for, wait_gone, keys = T.tmux, T.screen, T.wait_for, T.wait_gone, T.keys
NUM = re.compile(r"-?\d+\.\d\d")






def digest(work):
    out = {}
    for d, _, files in os.walk(work):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, work)] = hashlib.sha256(fh.read()).hexdigest()
    return out


def main():
    if shutil.which("tmux") is None:
        return 77
    root = scratch()
    try:
        work = install(INSTALL, root)
        period = period_of(work)
        T.start_velt(VELT, work)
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
        top, bottom = NUM.findall(rows[11][2:76]), NUM.findall(rows[15][2:76])
        check(len(top) == 4 and len(bottom) == 4, "totals window not read:\n" + out)
        f3 = {"Приход": top[0], "Расход": top[1], "Начислено": top[2], "Списано": top[3],
              "Сальдо на начало": bottom[0], "Сальдо на конец": bottom[1],
              "Износ на начало": bottom[2], "Износ на конец": bottom[3]}
        check(float(f3["Начислено"]) > 0, "the calculation charged nothing")
        keys("Enter")
        wait_gone("ИЗHОС НА КОНЕЦ")

        # velt runs and holds its tables; the export reads them all the same.
        before = digest(work)
        xlsx = os.path.join(root, "out", "register.xlsx")
        os.mkdir(os.path.dirname(xlsx))
        r = export(EXPORT, work, "--xlsx", xlsx)
        check(r.returncode == 0, "export failed: " + r.stderr)
        r = export(EXPORT, work, "--period", period, "--csv", os.path.join(root, "csv"))
        check(r.returncode == 0, "CSV export failed: " + r.stderr)
        check(digest(work) == before, "the export changed the installation")
        check(sorted(os.listdir(os.path.dirname(xlsx))) == ["register.xlsx"], "leftovers beside the workbook")
        check("В Е Д О М О С Т Ь" in screen(), "velt is no longer running")

        assets = table(os.path.join(work, period, "velt.dbf"))
        postings = table(os.path.join(work, period, "oborot.dbf"))
        divisions = {d["D1"]: d["D2"].rstrip() for d in table(os.path.join(work, period, "division.dic"))}
        rows = sheet_rows(xlsx, "Основные средства")
        head = rows[0]
        check(len(rows) - 1 == len(assets), "%d asset rows, %d records" % (len(rows) - 1, len(assets)))
        col = {h: i for i, h in enumerate(head)}
        for name in ("Инвентарный номер", "Наименование", "Подразделение (наименование)",
                     "Введен в эксплуатацию", "Эксплуатируется", "Балансовая стоимость"):
            check(name in col, "no column %r in %r" % (name, head))
        for rec, row in zip(assets, rows[1:]):
            check(row[col["Инвентарный номер"]] == rec["NUMBER"], "number of %s" % rec["NUMBER"])
            check(row[col["Наименование"]] == rec["NAME"].rstrip(), "name %r" % row[col["Наименование"]])
            check(abs(row[col["Балансовая стоимость"]] - rec["DEBET"]) < 0.005, "cost of %s" % rec["NUMBER"])
            when = row[col["Введен в эксплуатацию"]]
            check(isinstance(when, datetime.datetime) and when.date() == rec["DATE_IN"],
                  "date of %s: %r" % (rec["NUMBER"], when))
            check(row[col["Эксплуатируется"]] == ("да" if rec["IN_SERVICE"] else "нет"), "logical")
            check(row[col["Подразделение (наименование)"]] == divisions.get(rec["DIVISION"]),
                  "division text of %s" % rec["NUMBER"])
        check(any(r[col["Наименование"]] == "Здание механического цеха" for r in rows[1:]),
              "the Cyrillic name is missing")

        prow = sheet_rows(xlsx, "Проводки")
        check(len(prow) - 1 == len(postings) and len(postings) > 0, "postings %d vs %d" % (len(prow) - 1, len(postings)))
        for rec, row in zip(postings, prow[1:]):
            check(row[:4] == [rec["NUMBER"], rec["DEBET"], rec["KREDIT"], rec["SUMMA"]], "posting %r" % row)

        totals = {r[1]: r[2] for r in sheet_rows(xlsx, "Итоги")[1:] if r[1] in f3}
        check(len(totals) == 8, "totals sheet: %r" % totals)
        for item, shown in f3.items():
            check("%.2f" % totals[item] == shown, "%s: sheet %s, window %s" % (item, totals[item], shown))

        # Every heading is a label, on every sheet: no field name is left.
        fields = {"NUMBER", "NAME", "DEBET", "KREDIT", "SUMMA", "SALDO", "ASUMMA", "MONTHS", "NOTES",
                  "DIVISION", "SPECIES", "NORMA", "DATE_IN", "IN_SERVICE", "ZAV_NOMER", "YEAR_MADE"}
        for name, sheet_head in (("assets", head), ("postings", prow[0])):
            latin = [h for h in sheet_head if h in fields or h.isascii()]
            check(not latin, "%s sheet headed by field names %r" % (name, latin))
        check(prow[0][:4] == ["Инвентарный номер", "Счет дебета", "Счет кредита", "Сумма"], "postings head %r" % prow[0])
        # The months in service as the card labels them, the note as the standard heading.
        check(head[-2:] == ["Месяцев", "Примечание"], "assets head ends %r" % head[-2:])

        # Codes and accounts as the numbers they are, amounts with two decimals.
        for name, sheet_head, want in (("Основные средства", head, {"Подразделение": "General",
                                                                   "Балансовая стоимость": "0.00"}),
                                       ("Проводки", prow[0], {"Счет дебета": "General", "Счет кредита": "General",
                                                             "Сумма": "0.00"})):
            formats = sheet_formats(xlsx, name)
            for column, fmt in want.items():
                got = formats[sheet_head.index(column)]
                check(got == fmt, "%s, %s: format %r, want %r" % (name, column, got, fmt))

        def read_csv(name, delimiter, folder="csv"):
            with open(os.path.join(root, folder, name), "rb") as f:
                raw = f.read()
            check(raw.startswith(b"\xef\xbb\xbf"), name + ": no byte-order mark")
            return list(csv.reader(raw[3:].decode("utf-8").splitlines(), delimiter=delimiter))

        crows = read_csv("assets.csv", ";")
        check(len(crows) == len(rows) and crows[0] == head, "CSV assets differ from the workbook")
        ccol = {h: i for i, h in enumerate(crows[0])}
        for rec, row in zip(assets, crows[1:]):
            check(row[ccol["Балансовая стоимость"]] == ("%.2f" % rec["DEBET"]).replace(".", ","),
                  "CSV cost of %s: %r" % (rec["NUMBER"], row[ccol["Балансовая стоимость"]]))
            check(row[ccol["Подразделение"]] == str(rec["DIVISION"]), "CSV division code %r" % row[ccol["Подразделение"]])
        cpost = read_csv("postings.csv", ";")
        for rec, row in zip(postings, cpost[1:]):
            want = [str(rec["NUMBER"]), "%g" % rec["DEBET"], "%g" % rec["KREDIT"], ("%.2f" % rec["SUMMA"]).replace(".", ",")]
            check(row[:4] == [w.replace(".", ",") for w in want], "CSV posting %r, want %r" % (row[:4], want))
        ctot = {r[1]: r[2] for r in read_csv("totals.csv", ";")}
        check(all(ctot[k] == v.replace(".", ",") for k, v in f3.items()), "CSV totals %r" % ctot)

        # With --csv-comma: commas between cells and a decimal point.
        r = export(EXPORT, work, "--csv", os.path.join(root, "csv2"), "--csv-comma")
        check(r.returncode == 0, "CSV export with commas failed: " + r.stderr)
        ctot = {r[1]: r[2] for r in read_csv("totals.csv", ",", "csv2")}
        check(all(ctot[k] == v for k, v in f3.items()), "CSV totals with commas %r" % ctot)
        check(read_csv("assets.csv", ",", "csv2")[0] == head, "CSV with commas: the assets' head")

        keys("Escape")
        wait_for("Завершить работу")
        keys("Enter")
        print("ok: %d assets, %d postings, totals as F3 shows them" % (len(assets), len(postings)))
        return 0
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
