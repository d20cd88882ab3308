#!/usr/bin/env python3
"""`make install PREFIX=...` (cmake --install): velt and the tools land in
PREFIX/bin and the installation sources in PREFIX/share/velt/install; the
installed velt_install writes a working directory from those sources alone
(the source tree is hidden from it by a changed copy), whose first month is
the one asked for.

usage: install_prefix_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1]
root = tempfile.mkdtemp(prefix="velt_install_prefix_")
try:
    prefix = os.path.join(root, "prefix")
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("FAIL: cmake --install: " + r.stderr)
    for program in ("velt", "velt_install", "velt_import", "velt_forecast"):
        if not os.access(os.path.join(prefix, "bin", program), os.X_OK):
            sys.exit("FAIL: %s not installed in PREFIX/bin" % program)
    sources = os.path.join(prefix, "share", "velt", "install")
    if not os.path.isfile(os.path.join(sources, "work", "config.vlt.csv")):
        sys.exit("FAIL: the installation sources are not in PREFIX/share/velt/install")
    # Marked so that a working directory written from them is told apart.
    cfg = os.path.join(sources, "work", "journal.vlt.csv")
    with open(cfg, encoding="utf-8") as f:
        text = f.read()
    with open(cfg, "w", encoding="utf-8") as f:
        f.write(text.replace("NUMBER,Инв.№,", "NUMBER,Инв.номер,", 1))
    work = os.path.join(root, "work")
    r = subprocess.run([os.path.join(prefix, "bin", "velt_install"), "--period", "2030.05", work],
                       capture_output=True, text=True, cwd="/")
    if r.returncode != 0:
        sys.exit("FAIL: the installed velt_install: " + r.stderr)
    if not os.path.isfile(os.path.join(work, "2030.05", "velt.dbf")):
        sys.exit("FAIL: no first month 2030.05 in %r" % os.listdir(work))
    with open(os.path.join(work, "journal.vlt"), "rb") as f:
        if "Инв.номер".encode("cp866") not in f.read():
            sys.exit("FAIL: the installed velt_install did not read PREFIX/share/velt/install")
    print("installed under a prefix: programs, sources, and a working directory from them")
finally:
    shutil.rmtree(root, ignore_errors=True)
