#!/usr/bin/env python3
"""Runs console_demo in tmux (80x25), types keys into it, and compares the
captured screen (text and colours) with the demo's headless render of the
same key codes. Exit 77 (skipped) when tmux is missing."""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tmux_session import Tmux  # noqa: E402

DEMO = os.path.abspath(sys.argv[1])
T = Tmux("velt_e2e", target="demo")
tmux = T.tmux
# (tmux key, key code the program must read)
KEYS = [("F2", -1), ("M-x", 301), ("C-Right", 2), ("Home", 1), ("NPage", 3), ("DC", 7),
        (("-l", "я"), 239), ("Enter", 13),
        ("Down", 24), ("Down", 24), ("Up", 5), ("Enter", 13),
        (("-l", "в"), 162),
        ("Right", 4), ("Enter", 13)]
# PC colour number of each ANSI colour (ANSI red = 1 is PC red = 4, ...).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]



def capture():
    return tmux("capture-pane", "-p", "-e", "-N", "-t", "demo")


def wait_for(text, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = capture()
        if text in out:
            return out
        time.sleep(0.02)
    sys.exit("timed out waiting for %r; screen:\n%s" % (text, capture()))


def parse(captured):
    """Captured pane with SGR escapes -> 25 rows of (char, attr byte)."""
    rows = []
    # The escapes mark changes only; the state runs on across lines.
    fg, bg, bold, blink, rev = 7, 0, False, False, False
    for line in captured.split("\n")[:25]:
        cells = []
        for tok in re.split(r"(\x1b\[[0-9;]*m)", line):
            if tok.startswith("\x1b["):
                codes = [int(c) if c else 0 for c in tok[2:-1].split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0: fg, bg, bold, blink, rev = 7, 0, False, False, False
                    elif c == 1: bold = True
                    elif c == 5: blink = True
                    elif c == 7: rev = True
                    elif c == 22: bold = False
                    elif c == 25: blink = False
                    elif c == 27: rev = False
                    elif 30 <= c <= 37: fg = ANSI_TO_PC[c - 30]
                    elif c == 39: fg = 7
                    elif 40 <= c <= 47: bg = ANSI_TO_PC[c - 40]
                    elif c == 49: bg = 0
                    elif 90 <= c <= 97: fg = ANSI_TO_PC[c - 90] + 8
                    elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                        n = codes[i + 2]
                        col = ANSI_TO_PC[n & 7] + (8 if n >= 8 else 0)
                        if c == 38: fg = col
                        else: bg = col & 7
                        i += 2
                    i += 1
                continue
            for ch in tok:
                f = fg | (8 if bold else 0)
                b = bg
                if rev: f, b = b, f
                cells.append((ch, (f & 15) | ((b & 7) << 4) | (0x80 if blink else 0)))
        while len(cells) < 80:
            cells.append((" ", 0x07))
        rows.append(cells[:80])
    return rows


def main():
    if not shutil.which("tmux"):
        print("tmux not installed")
        return 77
    codes = ",".join(str(code) for _, code in KEYS)
    headless = subprocess.run([DEMO, "--headless", codes], check=True, capture_output=True,
                              text=True).stdout.split("\n")
    want_text, want_attr = headless[:25], headless[25:50]

    env = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + DEMO
    tmux("new-session", "-d", "-s", "demo", "-x", "80", "-y", "25", env)
    try:
        tmux("set-option", "-t", "demo", "status", "off")
        tmux("resize-window", "-t", "demo", "-x", "80", "-y", "25", check=False)
        wait_for("Клавиши:")
        for key, _ in KEYS:
            if isinstance(key, tuple):
                tmux("send-keys", "-t", "demo", *key)
            else:
                tmux("send-keys", "-t", "demo", key)
        got = parse(wait_for("Готово"))
    finally:
        tmux("send-keys", "-t", "demo", "Enter", check=False)
        tmux("kill-server", check=False)

    errors = []
    for r in range(25):
        text = "".join(ch for ch, _ in got[r])
        if text.rstrip() != want_text[r].rstrip():
            errors.append("row %d text\n  tmux:     %r\n  headless: %r" % (r, text, want_text[r]))
            continue
        for c in range(80):
            want = int(want_attr[r][2 * c:2 * c + 2], 16)
            if got[r][c][1] != want:
                errors.append("row %d col %d attr tmux %02X headless %02X (%r)"
                              % (r, c, got[r][c][1], want, got[r][c][0]))
                break
    if errors:
        print("\n".join(errors))
        return 1
    print("tmux screen matches the headless render")
    return 0


if __name__ == "__main__":
    sys.exit(main())
