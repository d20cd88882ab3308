#!/usr/bin/env python3
"""The README's set-up command installs exactly the packages that .ci/run
installs on a fresh machine, works as root without sudo, and names
`make run` and `make test` after it.

usage: readme_packages_test.py SOURCE_DIR"""
import re
import sys

root = sys.argv[1]
readme = open(root + "/README.md", encoding="utf-8").read()
ci = open(root + "/.ci/run", encoding="utf-8").read()

ci_pkgs = re.search(r"PKGS=\(([^)]*)\)", ci).group(1).split()
m = re.search(r"apt-get install ((?:[^\n]*\\\n)*[^\n]*)", readme)
if not m:
    sys.exit("FAIL: no apt-get install command in README.md")
readme_pkgs = m.group(1).replace("\\\n", " ").split()
readme_pkgs = [p for p in readme_pkgs if not p.startswith("-")]
if sorted(readme_pkgs) != sorted(ci_pkgs):
    sys.exit("FAIL: README installs %s, .ci/run installs %s"
             % (sorted(set(readme_pkgs) ^ set(ci_pkgs)) or readme_pkgs, ci_pkgs))
# The same line must work as root, where a container has no sudo.
line = readme[readme.rfind("\n", 0, m.start()) + 1:m.start()]
if "sudo " in line and "command -v sudo" not in line:
    sys.exit("FAIL: the set-up line calls sudo, which root in a container lacks: %r" % line)
at = m.start()
for command in ("make run", "make test"):
    where = readme.find("    " + command)
    if where < 0 or where < at:
        sys.exit("FAIL: README shows %r before the set-up command (or not at all)" % command)
print("README set-up agrees with .ci/run: %d packages" % len(ci_pkgs))
