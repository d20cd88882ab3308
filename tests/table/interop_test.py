#!/usr/bin/python3
"""Interop of our tables with third-party readers and writers.

Run with Debian's own /usr/bin/python3 (python3-dbf and python3-dbfread are
installed for it only). A missing tool is a failure, never a skip: CI
installs python3-dbf, python3-dbfread, gdal-bin and pgdbf.

  interop_test.py PATH/TO/dbf_tool
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def long_memo():
    return "".join("Строка %d: Ёё № ёлка\r\n" % i for i in range(1, 41))


# What the fixture written by `dbf_tool fixture` holds, record by record:
# (name, amount, qty, date, logical, memo, deleted); None = blank.
FIXTURE = [
    ("Ёлка №1", 1234.56, 10, datetime.date(1996, 5, 31), True, long_memo(), False),
    ("ёжик", -0.5, None, None, False, "Примечание", False),
    ("Удалённая", 7.0, 3, datetime.date(2000, 2, 29), True, "", True),
    ("Пустой", None, 0, None, False, "", False),
]

LIVE = len([f for f in FIXTURE if not f[6]])


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def dump(path):
    return [json.loads(line) for line in run(TOOL, "dump", path).splitlines()]


def require_modules():
    try:
        import dbf  # noqa: F401
        import dbfread  # noqa: F401
    except ImportError as e:
        sys.exit("missing module (install python3-dbf python3-dbfread): %s" % e)
    if shutil.which("ogrinfo") is None:
        sys.exit("missing ogrinfo (install gdal-bin)")
    if shutil.which("pgdbf") is None:
        sys.exit("missing pgdbf (install pgdbf)")


def read_with_dbfread(path):
    import dbfread
    t = dbfread.DBF(path, load=True)  # code page from the language byte
    check(t.encoding == "cp866", "dbfread detects cp866, got %s" % t.encoding)
    live = [r for r in t.records]
    gone = [r for r in t.deleted]
    want_live = [f for f in FIXTURE if not f[6]]
    want_gone = [f for f in FIXTURE if f[6]]
    check(len(live) == len(want_live) and len(gone) == len(want_gone), "dbfread record counts")
    for rec, want in zip(live + gone, want_live + want_gone):
        got = (rec["NAME"], rec["AMOUNT"], rec["QTY"], rec["WHEN"], rec["OK"], rec["NOTES"] or "")
        check(got == want[:6], "dbfread record %r: %r" % (want[0], got))


def read_with_dbf(path):
    import dbf
    t = dbf.Table(path)  # code page from the language byte
    t.open()
    try:
        check("cp866" in str(t.codepage), "python3-dbf code page %s" % (t.codepage,))
        check(len(t) == len(FIXTURE), "python3-dbf count %d" % len(t))
        for rec, want in zip(t, FIXTURE):
            got = (rec.name.rstrip(), rec.amount, rec.qty, rec.when, rec.ok, rec.notes,
                   dbf.is_deleted(rec))
            check(got == want, "python3-dbf record %r: %r" % (want[0], got))
    finally:
        t.close()


def read_with_gdal(path):
    # GDAL reads the table without the memo text; it counts deleted records
    # in the layer's feature count but leaves them out of the features.
    summary = run("ogrinfo", "-ro", "-so", "-al", path)
    check("Feature Count: %d" % len(FIXTURE) in summary, "ogrinfo feature count:\n" + summary)
    out = run("ogrinfo", "-ro", "-al", "-q", path)
    names = [l.split(" = ", 1)[1] for l in out.splitlines() if l.strip().startswith("NAME (String)")]
    check(names == [f[0] for f in FIXTURE if not f[6]], "ogrinfo names %r" % names)
    check("AMOUNT (Real) = 1234.56" in out and "AMOUNT (Real) = -0.50" in out, "ogrinfo amounts")
    check("WHEN (Date) = 1996/05/31" in out, "ogrinfo date")
    check("QTY (Integer) = (null)" in out, "ogrinfo blank number")


def written_by_dbf(path):
    """python3-dbf writes a dBASE III table with memo; we read it."""
    import dbf
    t = dbf.Table(path, "NAME C(20); AMOUNT N(12,2); QTY N(5,0); WHEN D; OK L; NOTES M",
                  dbf_type="db3", codepage="cp866")
    t.open(dbf.READ_WRITE)
    for f in FIXTURE:
        t.append((f[0], f[1], f[2], f[3], f[4], f[5]))
    for rec, f in zip(t, FIXTURE):
        if f[6]:
            dbf.delete(rec)
    t.close()
    rows = dump(path)
    check(len(rows) == len(FIXTURE), "our count of the python3-dbf table: %d" % len(rows))
    for row, f in zip(rows, FIXTURE):
        date = f[3].strftime("%Y%m%d") if f[3] else None
        got = (row["NAME"], row["AMOUNT"], row["QTY"], row["WHEN"], row["OK"], row["NOTES"], row["deleted"])
        want = (f[0], f[1], f[2], date, f[4], f[5], f[6])
        check(got == want, "we read python3-dbf's %r as %r" % (f[0], got))
    # We change it; python3-dbf and dbfread read our change.
    run(TOOL, "change", path)
    t = dbf.Table(path)
    t.open()
    try:
        check(len(t) == len(FIXTURE) + 1, "python3-dbf sees our appended record")
        check(t[0].notes == "Изменено", "python3-dbf reads our rewritten memo: %r" % t[0].notes)
        check(t[len(FIXTURE)].name.rstrip() == "Добавлено", "python3-dbf reads our new record")
        check(t[1].notes == "Примечание", "other memos untouched")
    finally:
        t.close()
    import dbfread
    names = [r["NAME"] for r in dbfread.DBF(path, encoding="cp866", load=True)]
    check(names[-1] == "Добавлено", "dbfread reads our new record")


def pgdbf_rows(path):
    """Data rows of pgdbf's COPY block: the live records (it leaves the
    deleted ones out), as many as the header's count lets it read."""
    memo = os.path.splitext(path)[0] + ".dbt"
    args = ["pgdbf", "-s", "cp866"] + (["-m", memo] if os.path.exists(memo) else []) + [path]
    out = run(*args).splitlines()
    start = next(i for i, l in enumerate(out) if l.lstrip("\\").startswith("COPY "))
    return out[start + 1:out.index("\\.", start)]


def wrong_count_mended_by_edit(work):
    """A header that claims one record too many (another program's fault)
    is corrected by our next write: pgdbf and python3-dbf read every row."""
    path = os.path.join(work, "count.dbf")
    shutil.copy(os.path.join(work, "fixture.dbf"), path)
    shutil.copy(os.path.join(work, "fixture.dbt"), os.path.join(work, "count.dbt"))
    with open(path, "r+b") as f:
        f.seek(4)
        f.write((len(FIXTURE) + 1).to_bytes(4, "little"))
    run(TOOL, "edit", path)
    with open(path, "rb") as f:
        f.seek(4)
        stored = int.from_bytes(f.read(4), "little")
    check(stored == len(FIXTURE), "header count after our edit: %d" % stored)
    rows = pgdbf_rows(path)
    check(len(rows) == LIVE, "pgdbf rows after our edit: %d" % len(rows))
    check(rows and rows[0].startswith("Правка"), "pgdbf reads our edit: %r" % rows[:1])
    import dbf
    try:
        t = dbf.Table(path)
        t.open()
        try:
            check(len(t) == len(FIXTURE), "python3-dbf count after our edit %d" % len(t))
            check(t[0].name.rstrip() == "Правка", "python3-dbf reads our edit")
        finally:
            t.close()
    except Exception as e:  # python3-dbf refuses a header that disagrees with the file
        check(False, "python3-dbf opens the table after our edit: %s" % e)


def main():
    require_modules()
    work = tempfile.mkdtemp(prefix="velt_interop_")
    try:
        run(TOOL, "fixture", work)
        path = os.path.join(work, "fixture.dbf")
        read_with_dbfread(path)
        read_with_dbf(path)
        read_with_gdal(path)
        check(len(pgdbf_rows(path)) == LIVE, "pgdbf reads our fixture")
        wrong_count_mended_by_edit(work)
        written_by_dbf(os.path.join(work, "written.dbf"))
    finally:
        shutil.rmtree(work)
    if failures:
        sys.exit("%d interop checks failed" % len(failures))
    print("interop: all checks passed")


main()
