#!/usr/bin/env python3
"""velt_export on bad input: a target that cannot be written, a period that
does not exist, a damaged table, a command line that makes no sense. Each
gives a message that names the problem and a non-zero exit, and leaves
nothing under the target name (an earlier file of that name is unchanged,
no temporary beside it).

usage: export_bad_input.py VELT_INSTALL VELT_EXPORT"""
import os
import shutil
import sys

from export_common import check, export, install, period_of, scratch

INSTALL, EXPORT = (os.path.abspath(a) for a in sys.argv[1:3])


def main():
    root = scratch()
    try:
        work = install(INSTALL, root)
        period = period_of(work)
        out = os.path.join(root, "out")
        os.mkdir(out)
        with open(os.path.join(root, "plain"), "w") as f:
            f.write("a file, not a directory")
        # The damaged copies: a header cut off, and letters in an amount.
        cut = os.path.join(root, "cut")
        shutil.copytree(work, cut)
        with open(os.path.join(cut, period, "velt.dbf"), "r+b") as f:
            f.truncate(20)
        letters = os.path.join(root, "letters")
        shutil.copytree(work, letters)
        with open(os.path.join(letters, period, "velt.dbf"), "r+b") as f:
            data = bytearray(f.read())
            header, reclen = data[8] | data[9] << 8, data[10] | data[11] << 8
            offset, at = 1, 32
            while data[at] != 0x0D:
                name = bytes(data[at:at + 11]).split(b"\0")[0].decode()
                width = data[at + 16]
                if name == "DEBET":
                    break
                offset += width
                at += 32
            data[header + reclen + offset:header + reclen + offset + 5] = b"12ab3"  # record 2
            f.seek(0)
            f.write(data)

        target = os.path.join(out, "register.xlsx")
        with open(target, "w") as f:
            f.write("an earlier export")
        cases = [
            ("a missing directory", [work, "--xlsx", os.path.join(root, "missing", "r.xlsx")], 1,
             "No such file or directory"),
            ("a file where the directory should be", [work, "--xlsx", os.path.join(root, "plain", "r.xlsx")], 1,
             "Not a directory"),
            ("CSV into a file", [work, "--csv", os.path.join(root, "plain", "csv")], 1, "plain"),
            ("a period that does not exist", [work, "--period", "1999.01", "--xlsx", target], 1,
             "месяц 1999.01 не найден"),
            ("a period that is no period", [work, "--period", "2026-12", "--xlsx", target], 1, "YYYY.MM"),
            ("not a working directory", [out, "--xlsx", target], 1, "нет config.vlt"),
            ("a table cut short", [cut, "--xlsx", target], 1, "velt.dbf"),
            ("letters in an amount", [letters, "--xlsx", target], 1, "velt.dbf"),
            ("letters in an amount, CSV", [letters, "--csv", out], 1, "velt.dbf"),
            ("no target", [work], 2, "Usage"),
            ("commas without CSV", [work, "--xlsx", target, "--csv-comma"], 2, "--csv-comma"),
            ("two targets", [work, "--xlsx", target, "--csv", out], 2, "Usage"),
        ]
        for what, args, status, message in cases:
            r = export(EXPORT, *args)
            check(r.returncode == status, "%s: exit %d, stderr %r" % (what, r.returncode, r.stderr))
            check(message in r.stderr, "%s: %r does not say %r" % (what, r.stderr, message))
            check(sorted(os.listdir(out)) == ["register.xlsx"], "%s: left %r" % (what, os.listdir(out)))
            with open(target) as f:
                check(f.read() == "an earlier export", what + ": the earlier file was touched")
        check(not os.path.exists(os.path.join(root, "missing")), "a directory was made")
        # And the good case over the same name replaces it.
        r = export(EXPORT, work, "--xlsx", target)
        check(r.returncode == 0, "export failed: " + r.stderr)
        with open(target, "rb") as f:
            check(f.read(2) == b"PK", "no workbook written")
        print("ok: %d bad inputs refused" % len(cases))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
