#!/usr/bin/env python3
"""Every program's --help prints its usage in Russian and in English, and
--version its name and version, both with exit status 0 and nothing on
stderr; no help text shows a path of the machine it was built on.

usage: program_help_test.py SOURCE_DIR PROGRAM..."""
import os
import subprocess
import sys

source = os.path.realpath(sys.argv[1])
failures = []
for program in sys.argv[2:]:
    name = os.path.basename(program)
    for option, wants in (("--help", ("Использование", "Usage", name)),
                          ("--version", (name + " ",))):
        r = subprocess.run([program, option], capture_output=True, text=True,
                           cwd="/", timeout=30)
        if r.returncode != 0 or r.stderr:
            failures.append("%s %s: exit %d, stderr %r" % (name, option, r.returncode, r.stderr))
        for want in wants:
            if want not in r.stdout:
                failures.append("%s %s: no %r in %r" % (name, option, want, r.stdout[:200]))
        if source in r.stdout:
            failures.append("%s %s: shows the build machine's path %s" % (name, option, source))
if failures:
    sys.exit("FAIL:\n  " + "\n  ".join(failures))
print("help and version of %d programs" % (len(sys.argv) - 2))
