#!/usr/bin/env python3
"""velt_forecast as a user runs it: the CSV file takes its name only when the
forecast is complete (a failed one leaves an earlier file as it was and no
temporary beside it), the asset lines come first and the postings per
account pair after a blank line, and a wrong command line is refused with
exit 2.

usage: forecast_cli_test.py VELT_INSTALL VELT_FORECAST"""
import os
import shutil
import subprocess
import sys
import tempfile

INSTALL, FORECAST = (os.path.abspath(a) for a in sys.argv[1:3])


def run(*args):
    return subprocess.run([FORECAST, *args], capture_output=True, text=True)


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)


root = tempfile.mkdtemp(prefix="velt_forecast_cli_")
try:
    work = os.path.join(root, "inst")
    subprocess.run([INSTALL, "--period", "2026.12", work], check=True, capture_output=True)
    out = os.path.join(root, "out")
    os.mkdir(out)
    target = os.path.join(out, "forecast.csv")

    r = run(work, "--months", "3", "--csv", target)
    check(r.returncode == 0, "forecast failed: " + r.stderr)
    with open(target, encoding="utf-8") as f:
        text = f.read()
    assets, _, pairs = text.partition("\n\n")
    lines = assets.splitlines()
    # The standard installation keeps the tax book: its two columns after CHARGE.
    check(lines[0] == "PERIOD,NUMBER,NAME,CHARGE,TAXCHARGE,TAXACCUM,ACCUMULATED,RESIDUAL", "asset head %r" % lines[0])
    check(len(lines) - 1 == 3 * 32, "%d asset lines, want 3 months x 32 assets" % (len(lines) - 1))
    check([l[:7] for l in lines[1::32]] == ["2026.12", "2027.01", "2027.02"], "months %r" % lines[1::32])
    check(any('"Здание механического цеха"' in l for l in lines), "the Cyrillic names")
    plines = pairs.splitlines()
    check(plines and plines[0] == "PERIOD,DEBET,KREDIT,TOTAL" and len(plines) > 3, "pairs %r" % plines[:3])

    with open(target, "w") as f:
        f.write("an earlier forecast")
    cases = [
        ("nothing marked", [work, "--months", "2", "--marked", "--csv", target], 1, "не отмечено"),
        ("not a working directory", [out, "--months", "2", "--csv", target], 1, "config.vlt"),
        ("no months", [work, "--csv", target], 2, "--months"),
        ("months that are no number", [work, "--months", "x", "--csv", target], 2, "--months"),
        ("more months than a forecast takes", [work, "--months", "1201", "--csv", target], 2, "1200"),
        ("an unknown option", [work, "--months", "2", "--xlsx", target], 2, "--xlsx"),
    ]
    for what, args, status, message in cases:
        r = run(*args)
        check(r.returncode == status, "%s: exit %d, stderr %r" % (what, r.returncode, r.stderr))
        check(message in r.stderr, "%s: %r does not say %r" % (what, r.stderr, message))
        check(os.listdir(out) == ["forecast.csv"], "%s: left %r" % (what, os.listdir(out)))
        with open(target) as f:
            check(f.read() == "an earlier forecast", what + ": the earlier file was touched")
    # The usage names the bound the refusal gives, in both languages.
    usage = run("--help").stdout
    for bound in ("от 1 до 1200", "1 to 1200"):
        check(bound in usage, "the usage does not say %r: %r" % (bound, usage))
    print("ok: the forecast written whole, %d refusals leave the earlier file" % len(cases))
finally:
    shutil.rmtree(root, ignore_errors=True)
