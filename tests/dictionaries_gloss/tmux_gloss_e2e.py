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
import struct
import subprocess
import sys
import tempfile
import time

VELT, INSTALL = (os.path.abspath(a) for a in sys.argv[1:3])
SOCKET = "velt_gloss_e2e_%d" % os.getpid()
NAME = "Склад гот. продукции"  # fills the 20 characters of D2


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], check=check,
                          capture_output=True, text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "velt")


def wait_for(text, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = screen()
        if text in out:
            return out
        time.sleep(0.02)
    sys.exit("timed out waiting for %r; screen:\n%s" % (text, screen()))


def keys(*names):
    for k in names:
        tmux("send-keys", "-t", "velt", k)
        time.sleep(0.08)  # a lone Esc must not run into the next key


def text(s):
    tmux("send-keys", "-t", "velt", "-l", s)
    time.sleep(0.08)


def read_dbf(path):
    """Records of a dBASE III table as dicts of stripped texts."""
    with open(path, "rb") as f:
        data = f.read()
    count, header_len, rec_len = struct.unpack("<IHH", data[4:12])
    fields, pos = [], 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0")[0].decode("ascii")
        fields.append((name, data[pos + 16]))
        pos += 32
    rows = []
    for i in range(count):
        rec = data[header_len + i * rec_len:header_len + (i + 1) * rec_len]
        row, off = {}, 1
        for name, length in fields:
            row[name] = rec[off:off + length].decode("cp866").strip()
            off += length
        rows.append(row)
    return rows


def main():
    if shutil.which("tmux") is None:
        return 77
    work = tempfile.mkdtemp(prefix="velt_gloss_e2e_")
    try:
        inst = os.path.join(work, "inst")
        subprocess.run([INSTALL, inst], check=True, capture_output=True)
        tmux("new-session", "-d", "-s", "velt", "-x", "80", "-y", "25",
             "cd '%s' && LANG=C.UTF-8 LC_ALL=C.UTF-8 exec '%s'" % (inst, VELT))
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
        text(NAME)                           # fills the field: the edit ends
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

        keys("Escape")
        wait_for("Завершить работу с программой?")
        keys("Enter")
        end = time.monotonic() + 10
        while time.monotonic() < end and "velt" in tmux("list-sessions", check=False):
            time.sleep(0.05)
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
