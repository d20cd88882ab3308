#!/usr/bin/env python3
# Runs a command (stdin from the file named by --stdin) and prints the
# highest RssAnon of its process in kB, sampled every millisecond: pages
# mapped from files are page cache and do not count. Exits with the
# command's status.
import subprocess
import sys
import time

args = sys.argv[1:]
stdin = None
if args[:1] == ["--stdin"]:
    stdin = open(args[1], "rb")
    args = args[2:]
p = subprocess.Popen(args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = 0
status = f"/proc/{p.pid}/status"
while p.poll() is None:
    try:
        with open(status) as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    peak = max(peak, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.001)
print(peak)
sys.exit(p.returncode)
