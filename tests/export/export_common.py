"""What the export tests share: a fresh standard installation, the tables
read with dbfread (apart from the program), and the workbook read back with
openpyxl."""
import os
import subprocess
import sys
import tempfile

try:
    import dbfread
    import openpyxl
except ImportError as e:  # the Debian packages python3-dbfread, python3-openpyxl
    print("skipped:", e)
    sys.exit(77)


def install(install_tool, root):
    work = os.path.join(root, "inst")
    subprocess.run([install_tool, "--period", "2026.12", work], check=True, capture_output=True)
    return work


def period_of(work):
    return sorted(d for d in os.listdir(work) if d[:1].isdigit())[0]


def table(path):
    return list(dbfread.DBF(path, encoding="cp866", char_decode_errors="strict",
                            ignore_missing_memofile=True, load=True))


def export(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True)


def sheet_rows(path, name):
    wb = openpyxl.load_workbook(path, read_only=True)
    rows = [list(r) for r in wb[name].iter_rows(values_only=True)]
    wb.close()
    return rows


def sheet_formats(path, name):
    """The number format of each column's first data cell."""
    wb = openpyxl.load_workbook(path, read_only=True)
    row = next(wb[name].iter_rows(min_row=2, max_row=2))
    out = [c.number_format for c in row]
    wb.close()
    return out


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)


def scratch():
    return tempfile.mkdtemp(prefix="velt_export_test_")
