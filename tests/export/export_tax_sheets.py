#!/usr/bin/env python3
"""The tax register and the differences between the books as sheets: the
month's calculation is run on every asset of a fresh standard installation
(velt in tmux: all marked, F4), then velt_export writes a workbook and CSV
files. Every row and total of the two sheets is checked against figures
worked out here from the tables read with dbfread; an asset whose group the
dictionary lacks is left out of the register with a warning; an installation
whose asset table lacks the tax fields gets neither sheet, and no word about
it. Exit 77 (skipped) without tmux.

usage: export_tax_sheets.py VELT VELT_INSTALL VELT_EXPORT INSTALL_SOURCES"""
import csv
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402
from export_common import check, export, install, period_of, scratch, sheet_formats, sheet_rows, table

VELT, INSTALL, EXPORT, SOURCES = (os.path.abspath(a) for a in sys.argv[1:5])
REGISTER, DIFFERENCES = "Налоговый регистр", "Разницы учета"
REGISTER_HEAD = ["Налоговый учет, группа", "Налоговый учет, группа (наименование)", "Инвентарный номер",
                 "Наименование", "Налоговая стоимость", "Начислено за месяц", "Износ на конец месяца",
                 "Остаточная стоимость", "Баланс группы на начало месяца"]
DIFFERENCES_HEAD = ["Инвентарный номер", "Наименование", "Остаток по бухгалтерскому учету",
                    "Остаток по налоговому учету", "Разница", "Начислено в бухгалтерском учете",
                    "Начислено в налоговом учете"]
ACCOUNTING_AHEAD = "Бухгалтерская амортизация опережает налоговую (вычитаемые временные разницы)"
TAX_AHEAD = "Налоговая амортизация опережает бухгалтерскую (налогооблагаемые временные разницы)"


def kop(x):
    return round(x * 100)


class Books:
    """The month's figures of both books, in kopecks, from the tables alone."""

    def __init__(self, work, period):
        self.assets = table(os.path.join(work, period, "velt.dbf"))
        self.postings = table(os.path.join(work, period, "oborot.dbf"))
        self.balans = [b["D1"] for b in table(os.path.join(work, period, "balans.dic"))]
        self.groups = sorted(table(os.path.join(work, period, "taxgroup.dic")), key=lambda g: g["D1"])
        cfg = table(os.path.join(work, "config.vlt"))[0]
        self.debet, self.kredit = cfg["DEBET"], cfg["KREDIT"]

    def posted(self, n, debet, kredit):
        return sum(kop(p["SUMMA"]) for p in self.postings
                   if p["NUMBER"] == n and p["DEBET"] == debet and p["KREDIT"] == kredit)

    def accounting(self, a):
        """The residual and the month's charge: SALDO with what was debited
        to the cost account added and what was credited to the depreciation
        account taken off, against any balance account."""
        rec = sum(self.posted(a["NUMBER"], self.debet, b) for b in self.balans)
        exp = sum(self.posted(a["NUMBER"], b, self.kredit) for b in self.balans)
        return kop(a["SALDO"]) + rec - exp, exp

    @staticmethod
    def tax(a):
        """Cost, this month's charge, accumulated, residual."""
        cost, charge = kop(a["TAXCOST"]), kop(a["TAXSUMMA"])
        accumulated = kop(a["TAXKREDIT"]) + charge
        return [cost, charge, accumulated, cost - accumulated]


def in_kopecks(rows, amount_columns):
    return [[kop(c) if i in amount_columns and c is not None else c for i, c in enumerate(r)] for r in rows]


def expected_register(books, left_out=()):
    rows, grand = [], [0, 0, 0, 0]
    for g in books.groups:
        members = [a for a in books.assets if a["TAXGROUP"] == g["D1"] and a["NUMBER"] not in left_out]
        if not members:
            continue
        total = [0, 0, 0, 0]
        for a in members:
            fig = Books.tax(a)
            rows.append([g["D1"], g["D2"].rstrip(), a["NUMBER"], a["NAME"].rstrip(), *fig, None])
            total = [t + f for t, f in zip(total, fig)]
        # The group's balance at the start of the month: residual and charge.
        rows.append([g["D1"], g["D2"].rstrip(), None, "Итого по группе %d" % g["D1"], *total, total[3] + total[1]])
        grand = [s + t for s, t in zip(grand, total)]
    rows.append([None, None, None, "ВСЕГО", *grand, grand[3] + grand[1]])
    return rows


def expected_differences(books):
    rows, total, ahead, behind = [], [0] * 5, 0, 0
    for a in books.assets:
        acc_rest, acc_charge = books.accounting(a)
        _, tax_charge, _, tax_rest = Books.tax(a)
        if acc_rest == tax_rest and acc_charge == tax_charge:
            continue
        fig = [acc_rest, tax_rest, tax_rest - acc_rest, acc_charge, tax_charge]
        rows.append([a["NUMBER"], a["NAME"].rstrip(), *fig])
        total = [t + f for t, f in zip(total, fig)]
        if fig[2] > 0:
            ahead += fig[2]
        else:
            behind -= fig[2]
    rows.append([None, "Итого", *total])
    rows.append([None, ACCOUNTING_AHEAD, None, None, ahead, None, None])
    rows.append([None, TAX_AHEAD, None, None, behind, None, None])
    return rows


def read_csv(path, delimiter):
    with open(path, "rb") as f:
        raw = f.read()
    check(raw.startswith(b"\xef\xbb\xbf"), path + ": no byte-order mark")
    return list(csv.reader(raw[3:].decode("utf-8").splitlines(), delimiter=delimiter))


def as_csv(rows, amount_columns, point):
    """Workbook rows as the CSV files write them: amounts with two
    decimals, codes as the numbers they are, an empty cell empty."""
    def cell(i, c):
        if c is None:
            return ""
        if isinstance(c, str):
            return c
        return ("%.2f" % c if i in amount_columns else "%g" % c).replace(".", point)
    return [[cell(i, c) for i, c in enumerate(r)] for r in rows]


def set_number_field(path, number, field, value):
    """Writes `value` into `field` of the asset `number` in a dBASE III table."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        count = int.from_bytes(data[4:8], "little")
        header, reclen = int.from_bytes(data[8:10], "little"), int.from_bytes(data[10:12], "little")
        layout, offset, at = {}, 1, 32
        while data[at] != 0x0D:
            name = bytes(data[at:at + 11]).split(b"\0")[0].decode()
            layout[name] = (offset, data[at + 16])
            offset += data[at + 16]
            at += 32
        for i in range(count):
            rec = header + i * reclen
            o, w = layout["NUMBER"]
            if int(data[rec + o:rec + o + w]) == number:
                o, w = layout[field]
                data[rec + o:rec + o + w] = str(value).rjust(w).encode()
                f.seek(0)
                f.write(data)
                return
    sys.exit("FAILED: no asset %d in %s" % (number, path))


def without_tax_fields(root):
    """The standard installation's sources with the tax fields taken out of
    the asset table's structure and of the sample assets."""
    src = os.path.join(root, "sources")
    shutil.copytree(SOURCES, src)
    structure = os.path.join(src, "work", "velt.str.csv")
    with open(structure, encoding="utf-8") as f:
        lines = [line for line in f if not line.startswith("TAX")]
    with open(structure, "w", encoding="utf-8") as f:
        f.writelines(lines)
    samples = os.path.join(src, "period", "velt.dbf.csv")
    with open(samples, encoding="utf-8", newline="") as f:
        text = f.read().splitlines(keepends=True)
    head = next(i for i, line in enumerate(text) if line.startswith("NUMBER,"))
    rows = list(csv.reader(text[head:]))
    keep = [i for i, name in enumerate(rows[0]) if not name.startswith("TAX")]
    with open(samples, "w", encoding="utf-8", newline="") as f:
        f.writelines(text[:head])
        csv.writer(f, lineterminator="\n").writerows([[r[i] for i in keep] for r in rows])
    work = os.path.join(root, "plain")
    subprocess.run([INSTALL, "--sources", src, "--period", "2026.12", work], check=True, capture_output=True)
    return work


def calculate_everything(work, count):
    """All assets marked (Инв.№ from 0 to 99999), F4, and velt left."""
    T = Tmux("velt_export_tax", key_pause=0.1)
    try:
        T.start_velt(VELT, work)
        T.wait_for("В Е Д О М О С Т Ь")
        T.keys("Right", "+")
        T.wait_for("З А С Е Л Е К Т И Р О В А Т Ь")
        T.keys("Enter")
        T.text("99999")
        T.keys("Enter")
        T.wait_for("Помечено %d" % count)
        T.keys("F4")
        T.wait_for("Сделать pачет?")
        T.keys("Enter")
        T.wait_for("Расчет выполнен: %d карточек" % count)
        T.keys("Space")
        T.wait_gone("Расчет выполнен")
        T.leave_velt()
    finally:
        T.kill_server()


def main():
    if shutil.which("tmux") is None:
        return 77
    root = scratch()
    try:
        work = install(INSTALL, root)
        period = period_of(work)
        calculate_everything(work, len(table(os.path.join(work, period, "velt.dbf"))))
        xlsx = os.path.join(root, "register.xlsx")
        r = export(EXPORT, work, "--xlsx", xlsx)
        check(r.returncode == 0 and r.stderr == "", "export: %d %s" % (r.returncode, r.stderr))
        r = export(EXPORT, work, "--csv", os.path.join(root, "csv"))
        check(r.returncode == 0, "CSV export: " + r.stderr)
        r = export(EXPORT, work, "--csv", os.path.join(root, "csv2"), "--csv-comma")
        check(r.returncode == 0, "CSV export with commas: " + r.stderr)
        books = Books(work, period)
        check(sum(kop(a["TAXSUMMA"]) for a in books.assets) > 0, "the calculation charged no tax depreciation")

        sheets = [
            (REGISTER, "taxregister.csv", REGISTER_HEAD, range(4, 9), expected_register(books)),
            (DIFFERENCES, "differences.csv", DIFFERENCES_HEAD, range(2, 7), expected_differences(books)),
        ]
        for name, csv_name, head, amounts, want in sheets:
            rows = sheet_rows(xlsx, name)
            check(rows[0] == head, "%s: head %r" % (name, rows[0]))
            got = in_kopecks(rows[1:], amounts)
            for k, (g, w) in enumerate(zip(got, want)):
                check(g == w, "%s, row %d:\n  sheet %r\n  want  %r" % (name, k + 2, g, w))
            check(len(got) == len(want), "%s: %d rows, want %d" % (name, len(got), len(want)))
            formats = sheet_formats(xlsx, name)
            check(formats[head.index("Инвентарный номер")] == "General" and
                  all(formats[i] == "0.00" for i in amounts if rows[1][i] is not None),
                  "%s: formats %r" % (name, formats))
            for folder, delimiter, point in (("csv", ";", ","), ("csv2", ",", ".")):
                got_csv = read_csv(os.path.join(root, folder, csv_name), delimiter)
                check(got_csv == [head] + as_csv(rows[1:], amounts, point),
                      "%s/%s differs from the workbook:\n%r" % (folder, csv_name, got_csv[:3]))
        differences = expected_differences(books)
        check(len(differences) > 6 and differences[-2][4] > 0 and differences[-1][4] > 0,
              "the sample should differ both ways: %r" % differences[-3:])

        # A group the dictionary lacks: the asset is left out of the register
        # (and of its totals) and named; the differences keep it.
        orphan = os.path.join(root, "orphan")
        shutil.copytree(work, orphan)
        set_number_field(os.path.join(orphan, period, "velt.dbf"), 4004, "TAXGROUP", 0)
        r = export(EXPORT, orphan, "--xlsx", os.path.join(root, "orphan.xlsx"))
        check(r.returncode == 0 and "инв. № 4004" in r.stderr and "taxgroup.dic" in r.stderr,
              "no warning of the asset without a group: %r" % r.stderr)
        got = in_kopecks(sheet_rows(os.path.join(root, "orphan.xlsx"), REGISTER)[1:], range(4, 9))
        check(got == expected_register(books, left_out={4004}), "register without 4004: %r" % got[-1])
        check(sheet_rows(os.path.join(root, "orphan.xlsx"), DIFFERENCES) == sheet_rows(xlsx, DIFFERENCES),
              "the differences changed with the group")

        # An asset table without the tax fields: the three sheets alone.
        plain = without_tax_fields(root)
        check("TAXCOST" not in table(os.path.join(plain, period, "velt.dbf"))[0], "the tax fields are still there")
        r = export(EXPORT, plain, "--xlsx", os.path.join(root, "plain.xlsx"))
        check(r.returncode == 0 and r.stderr == "", "export without the tax fields: %r" % r.stderr)
        import openpyxl
        check(openpyxl.load_workbook(os.path.join(root, "plain.xlsx"), read_only=True).sheetnames ==
              ["Основные средства", "Проводки", "Итоги"], "sheets without the tax fields")
        r = export(EXPORT, plain, "--csv", os.path.join(root, "plain_csv"))
        check(r.returncode == 0 and r.stderr == "", "CSV export without the tax fields: %r" % r.stderr)
        check(sorted(os.listdir(os.path.join(root, "plain_csv"))) == ["assets.csv", "postings.csv", "totals.csv"],
              "CSV files without the tax fields")
        print("ok: %d register rows, %d differences" % (len(sheets[0][4]), len(differences) - 3))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
