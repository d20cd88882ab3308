"""What every terminal scenario needs: a tmux server of its own, the pane's
text, waiting for a text to show (or go), keys and typed text, and a reader
of dBASE III tables for checking what the program wrote.

A scenario makes one Tmux and uses its methods:

    t = Tmux("velt_card_e2e")
    t.tmux("new-session", "-d", "-s", "velt", "-x", "80", "-y", "25", cmd)
    t.wait_for("Лицевые счета")
    t.keys("F10", "Enter")
"""
import os
import struct
import subprocess
import sys
import time


class Tmux:
    def __init__(self, name, target="velt", timeout=10.0, key_pause=0.08):
        self.name = name
        self.target = target
        self.timeout = timeout
        # A lone Esc must not run into the next key.
        self.key_pause = key_pause
        self.runs = 0
        self.socket = None
        self.new_server()

    def new_server(self):
        """A fresh socket name: a server still going away after kill-server
        must not meet the next run's new-session."""
        self.runs += 1
        self.socket = "%s_%d_%d" % (self.name, os.getpid(), self.runs)
        return self.socket

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True).stdout

    def screen(self, escapes=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if escapes else []), "-t", self.target)

    def fail(self, what):
        sys.exit("FAIL: %s; screen:\n%s" % (what, self.screen()))

    def wait_for(self, text, timeout=None, gone=False):
        end = time.monotonic() + (self.timeout if timeout is None else timeout)
        while time.monotonic() < end:
            out = self.screen()
            if (text in out) != gone:
                return out
            time.sleep(0.02)
        self.fail("timed out waiting for %r%s" % (text, " to go" if gone else ""))

    def wait_gone(self, text, timeout=None):
        return self.wait_for(text, timeout, gone=True)

    def keys(self, *names):
        for k in names:
            self.tmux("send-keys", "-t", self.target, k)
            time.sleep(self.key_pause)

    def text(self, s):
        self.tmux("send-keys", "-t", self.target, "-l", s)
        time.sleep(self.key_pause)

    def raw(self, data):
        """Bytes as the terminal would send them (one write, so a sequence
        arrives whole), then the pause between keys."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.tmux("send-keys", "-t", self.target, "-H", *("%02x" % b for b in data))
        time.sleep(self.key_pause)

    def cursor(self):
        """(column, row) of the pane's cursor."""
        x, y = self.tmux("display", "-p", "-t", self.target, "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))

    def start_velt(self, velt, cwd, env="LANG=C.UTF-8 LC_ALL=C.UTF-8", width=80, height=25):
        """The program in a window of width x height (80x25 unless told),
        started in `cwd`."""
        self.tmux("new-session", "-d", "-s", self.target, "-x", str(width), "-y", str(height),
                  "cd '%s' && %s exec '%s'" % (cwd, env, velt))

    def leave_velt(self, question="Завершить работу с программой?"):
        """Esc, Да to the question, and the program gone within 10 s."""
        self.keys("Escape")
        self.wait_for(question)
        self.keys("Enter")
        end = time.monotonic() + 10
        while time.monotonic() < end and self.target in self.tmux("list-sessions", check=False):
            time.sleep(0.05)
        if self.target in self.tmux("list-sessions", check=False):
            self.fail("the program did not end")

    def kill_server(self):
        self.tmux("kill-server", check=False)


def read_dbf(path):
    """Records of a dBASE III table as dicts of stripped CP866 texts."""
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
