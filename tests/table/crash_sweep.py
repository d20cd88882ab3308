#!/usr/bin/python3
"""Crash sweep: pack, zap, index build, the calculation's appends and an append run, each
killed (SIGKILL injected by strace) at every file-system call in turn.

After each kill the next open must use indexes that agree with their table
(crash_op check: every index holds one entry per record in key order, rebuilt
where needed), an independent reader (dbfread) must read the same records,
and no committed record may be lost: the table is the state before the
operation or the state after it (the appends: the records before, then a
prefix of the new ones).

  crash_sweep.py PATH/TO/crash_op
"""
import os
import shutil
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
SYSCALLS = ["openat", "write", "pwrite64", "fdatasync", "fsync", "rename", "unlink",
            "ftruncate", "flock", "msync", "close"]
# More calls of one kind than any operation makes: the sweep of a kind ends
# when the operation runs to its end without meeting the kill.
MAX_CALLS = 400
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def records_by_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp866", load=True, ignore_missing_memofile=True)
    out = [(int(r["NUMBER"]), r["NAME"].rstrip(), 0) for r in table.records]
    out += [(int(r["NUMBER"]), r["NAME"].rstrip(), 1) for r in table.deleted]
    return sorted(out)


def check(work):
    run = subprocess.run([TOOL, "check", work], capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr.strip()
    rows = []
    for line in run.stdout.splitlines():
        number, name, deleted = line.split("|")
        rows.append((int(number), name.rstrip(), int(deleted)))
    return rows, ""


def main():
    try:
        import dbfread  # noqa: F401
    except ImportError as e:
        sys.exit("missing module (install python3-dbfread): %s" % e)
    if shutil.which("strace") is None:
        sys.exit("missing strace (install strace)")
    # In memory where there is one: hundreds of runs, each forcing files to disk.
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    root = tempfile.mkdtemp(prefix="velt_crash_", dir=shm)
    try:
        base = os.path.join(root, "base")
        os.mkdir(base)
        subprocess.run([TOOL, "prepare", base], check=True)
        before, why = check(base)
        if before is None:
            sys.exit("prepared table does not check: " + why)
        kept = [r for r in before if not r[2]]
        appended = [(k, "P%d" % k, 0) for k in range(200, 230)]
        run_appended = [(k, "Q%d" % (429 - k), 0) for k in range(200, 230)]
        allowed = {
            "pack": [before, kept],
            "zap": [before, []],
            "index": [before],
            "calc": [before + appended[:n] for n in range(len(appended) + 1)],
            "run": [before + run_appended[:n] for n in range(len(run_appended) + 1)],
        }
        runs = 0
        for op in ["pack", "zap", "index", "calc", "run"]:
            for call in SYSCALLS:
                for n in range(1, MAX_CALLS + 1):
                    work = os.path.join(root, "%s_%s_%d" % (op, call, n))
                    shutil.copytree(base, work)
                    run = subprocess.run(
                        ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                         "-e", "inject=%s:signal=KILL:when=%d" % (call, n), TOOL, op, work],
                        capture_output=True, text=True)
                    runs += 1
                    killed = run.returncode in (-9, 137)
                    if not killed and run.returncode != 0:
                        fail("%s ended with %d: %s" % (op, run.returncode, run.stderr.strip()))
                    where = "%s killed at %s #%d" % (op, call, n) if killed else op + " done"
                    rows, why = check(work)
                    if rows is None:
                        fail("%s: indexes disagree with the table: %s" % (where, why))
                    else:
                        if rows not in allowed[op]:
                            fail("%s: table is neither the state before nor after (%d records)"
                                 % (where, len(rows)))
                        if sorted(rows) != records_by_dbfread(os.path.join(work, "t.dbf")):
                            fail("%s: dbfread reads other records" % where)
                        left = [f for f in os.listdir(work) if f.startswith(".")]
                        if left:
                            fail("%s: temporaries left after the next open: %s" % (where, left))
                    shutil.rmtree(work)
                    if not killed:
                        break
        print("crash sweep: %d runs" % runs)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
