#!/usr/bin/python3
"""Independent reader of a month's tables for the switch tests.

dbf_dump.py DIR          every table of DIR (*.dbf, *.dic, *.vlt), whole:
                         fields, then each record (live ones, then deleted)
dbf_dump.py --date FILE  T_DATE of the first record of a config table, YYYYMMDD
Run with Debian's /usr/bin/python3 (python3-dbfread).
"""
import os
import sys

import dbfread


def table_lines(path):
    t = dbfread.DBF(path, load=True, encoding="cp866", char_decode_errors="strict")
    out = ["== %s" % os.path.basename(path).lower()]
    out.append("fields " + " ".join("%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count)
                                    for f in t.fields))
    for tag, recs in (("rec", t.records), ("del", t.deleted)):
        for r in recs:
            out.append(tag + " " + repr([r[f.name] for f in t.fields]))
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--date":
        t = dbfread.DBF(sys.argv[2], load=True, encoding="cp866")
        d = t.records[0]["T_DATE"]
        print(d.strftime("%Y%m%d") if d else "")
        return
    d = sys.argv[1]
    lines = []
    for name in sorted(os.listdir(d), key=str.lower):
        if name.startswith(".") or os.path.splitext(name)[1].lower() not in (".dbf", ".dic", ".vlt"):
            continue
        lines += table_lines(os.path.join(d, name))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
