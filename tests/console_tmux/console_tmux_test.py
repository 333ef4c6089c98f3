#!/usr/bin/env python3
"""Drives the console probe inside tmux and checks what a real terminal shows.

Usage: console_tmux_test.py PATH_TO_CONSOLE_PROBE
Exit 0 when every check passes, 1 on a failure, 77 when tmux is not installed.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

PROBE = os.path.abspath(sys.argv[1])
# Everything of the run (tmux's socket, each probe's files) lives here and goes at the end.
WORK_DIR = tempfile.mkdtemp(prefix="ndr-console-")
SOCKET = os.path.join(WORK_DIR, "tmux.socket")
ROWS, COLS = 30, 100
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def tmux(*args, check_rc=True):
    result = subprocess.run(["tmux", "-u", "-S", SOCKET, "-f", "/dev/null", *args],
                            capture_output=True)
    if check_rc and result.returncode != 0:
        raise RuntimeError("tmux %s: %s" % (args, result.stderr.decode(errors="replace")))
    return result.stdout


# DOS colour numbers: blue 1 and red 4 swap places against the ANSI numbering.
def dos_colour(ansi):
    return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2)


class Cell:
    def __init__(self, char, fg, bg, blink):
        self.char, self.fg, self.bg, self.blink = char, fg, bg, blink

    def __repr__(self):
        return "%r fg=%s bg=%s%s" % (self.char, self.fg, self.bg, " blink" if self.blink else "")


def capture():
    """The pane as rows of cells; colours as DOS numbers, None for the terminal's default."""
    text = tmux("capture-pane", "-p", "-e", "-N", "-t", "probe").decode("utf-8")
    grid = []
    fg = bg = None
    blink = False
    for line in text.split("\n")[:ROWS]:
        row = []
        at = 0
        while at < len(line):
            match = re.match(r"\x1b\[([0-9;]*)m", line[at:])
            if match:
                values = [int(v) if v else 0 for v in match.group(1).split(";")]
                i = 0
                while i < len(values):
                    v = values[i]
                    if v == 0:
                        fg = bg = None
                        blink = False
                    elif v == 5:
                        blink = True
                    elif v == 25:
                        blink = False
                    elif 30 <= v <= 37:
                        fg = dos_colour(v - 30)
                    elif 90 <= v <= 97:
                        fg = 8 + dos_colour(v - 90)
                    elif v == 39:
                        fg = None
                    elif 40 <= v <= 47:
                        bg = dos_colour(v - 40)
                    elif 100 <= v <= 107:
                        bg = 8 + dos_colour(v - 100)
                    elif v == 49:
                        bg = None
                    elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                        n = values[i + 2]
                        colour = dos_colour(n) if n < 8 else 8 + dos_colour(n - 8)
                        if v == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    i += 1
                at += match.end()
                continue
            row.append(Cell(line[at], fg, bg, blink))
            at += 1
        while len(row) < COLS:
            row.append(Cell(" ", None, None, False))
        grid.append(row)
    while len(grid) < ROWS:
        grid.append([Cell(" ", None, None, False) for _ in range(COLS)])
    return grid


def row_text(grid, row, first=1, last=80):
    return "".join(cell.char for cell in grid[row - 1][first - 1:last])


def wait_for(condition, what, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return None


class Run:
    """One probe run in a fresh tmux session; the shell around it records the exit code, whether
    the terminal modes came back, and then prints AFTER where the program left the cursor."""

    def __init__(self, args, stdin=None):
        self.dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
        self.rc_path = os.path.join(self.dir, "rc")
        self.stty_path = os.path.join(self.dir, "stty")
        probe = " ".join(shlex.quote(a.format(dir=self.dir)) for a in [PROBE, *args])
        if stdin is not None:
            probe = "printf %s | %s" % (shlex.quote(stdin), probe)
        # The shell traps Ctrl+C (its child gets the default action back) so it outlives the probe.
        script = ("trap : INT; before=$(stty -g); %s; rc=$?; after=$(stty -g); "
                  "if [ \"$before\" = \"$after\" ]; then echo same; else echo changed; fi > %s; "
                  "echo $rc > %s; printf AFTER; exec sleep 600") % (
                      probe, shlex.quote(self.stty_path), shlex.quote(self.rc_path))
        tmux("kill-session", "-t", "probe", check_rc=False)
        tmux("new-session", "-d", "-s", "probe", "-x", str(COLS), "-y", str(ROWS),
             "env", "LANG=C.UTF-8", "TERM=screen", "sh", "-c", script)

    def send(self, *keys):
        tmux("send-keys", "-t", "probe", *keys)

    def send_hex(self, hex_bytes):
        tmux("send-keys", "-t", "probe", "-H", *hex_bytes.split())

    def exit_code(self, timeout=10.0):
        def read():
            if os.path.exists(self.rc_path):
                with open(self.rc_path) as f:
                    content = f.read().strip()
                return content or None
            return None
        value = wait_for(read, "the program's end", timeout)
        return int(value) if value is not None else None

    def still_running(self):
        return not os.path.exists(self.rc_path)

    def modes_restored(self):
        with open(self.stty_path) as f:
            return f.read().strip() == "same"


def screen_shows(text, row=None):
    def probe():
        grid = capture()
        rows = range(1, ROWS + 1) if row is None else [row]
        return grid if any(text in row_text(grid, r, 1, COLS) for r in rows) else None
    return probe


# ---------------------------------------------------------------------------------------------
GLYPHS_LOW = ("\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A"
              "\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192"
              "\u2190\u221F\u2194\u25B2\u25BC\u2302")


def background_char(row, col):
    return chr(ord("A") + (row * 7 + col) % 26)


def check_box(grid, name, top, left, bottom, right, fg, bg, corners, horizontal, vertical):
    tl, tr, bl, br = corners
    for row in range(top, bottom + 1):
        for col in range(left, right + 1):
            if row == top:
                want = tl if col == left else tr if col == right else horizontal
            elif row == bottom:
                want = bl if col == left else br if col == right else horizontal
            else:
                want = vertical if col in (left, right) else " "
            cell = grid[row - 1][col - 1]
            check((cell.char, cell.fg, cell.bg) == (want, fg, bg),
                  "%s cell %d,%d: %r, want %r %d on %d" % (name, row, col, cell, want, fg, bg))
    shadow = [(row, col) for row in range(top + 1, bottom + 1) for col in (right + 1, right + 2)]
    shadow += [(bottom + 1, col) for col in range(left + 2, right + 3)]
    for row, col in shadow:
        cell = grid[row - 1][col - 1]
        want = background_char(row, col)
        check((cell.char, cell.fg, cell.bg) == (want, 8, 0),
              "%s shadow %d,%d: %r, want %r dark grey on black" % (name, row, col, cell, want))
    # Cells next to the box and shadow keep the text colours.
    for row, col in [(top, right + 1), (top, right + 2), (bottom + 1, left + 1),
                     (bottom + 1, right + 3), (top - 1, left)]:
        cell = grid[row - 1][col - 1]
        check((cell.char, cell.fg, cell.bg) == (background_char(row, col), 2, 4),
              "%s untouched %d,%d: %r" % (name, row, col, cell))


def test_frame():
    run = Run(["frame"])
    grid = wait_for(screen_shows("FRAME READY", 23), "the frame screen")
    if grid is None:
        return
    check_box(grid, "single box", 3, 5, 9, 25, 15, 1, "\u250C\u2510\u2514\u2518", "\u2500",
              "\u2502")
    check_box(grid, "double box", 12, 40, 18, 70, 14, 4, "\u2554\u2557\u255A\u255D", "\u2550",
              "\u2551")
    for colour in range(16):
        cell = grid[20][colour]
        check((cell.char, cell.fg, cell.bg) == (chr(ord("a") + colour), 15 - colour, colour),
              "colour bar cell %d: %r" % (colour, cell))
    blink = grid[20][16]
    check((blink.char, blink.fg, blink.bg, blink.blink) == ("B", 4, 0, True),
          "blinking red cell: %r" % blink)
    want_glyphs = GLYPHS_LOW + bytes(range(0xB0, 0xE0)).decode("cp437")
    check(row_text(grid, 22) == want_glyphs,
          "glyph row: %r, want %r" % (row_text(grid, 22), want_glyphs))
    check(all(grid[21][c].fg == 7 and grid[21][c].bg == 0 for c in range(80)),
          "glyph row colours")
    run.send("x")
    check(run.exit_code() == 0, "frame: exit code 0")
    check(run.modes_restored(), "frame: terminal modes restored")
    after = wait_for(screen_shows("AFTER"), "the shell after the frame")
    if after:
        # No alternate screen: the drawing stays; colours were reset before the shell printed.
        check(row_text(after, 23, 1, 11) == "FRAME READY", "frame stays after the end")
        check(after[2][4].char == "\u250C", "box stays after the end")
        for row in after:
            line = "".join(c.char for c in row)
            if "AFTER" in line:
                a = row[line.index("AFTER")]
                check((a.fg, a.bg) == (None, None), "colours reset at the end: %r" % a)


# (how to send, expected key names as hex of their bytes, in order)
def h(text):
    return text.encode("latin-1").hex().upper()


KEY_CASES = [
    (("Up",), [h("UP")]), (("Down",), [h("DOWN")]), (("Left",), [h("LEFT")]),
    (("Right",), [h("RIGHT")]), (("Home",), [h("HOME")]), (("End",), [h("END")]),
    (("PPage",), [h("PAGEUP")]), (("NPage",), [h("PAGEDOWN")]), (("IC",), [h("INSERT")]),
    (("DC",), [h("DELETE")]), (("BTab",), [h("BACKTAB")]), (("Tab",), [h("TAB")]),
    (("Enter",), [h("ENTER")]), (("C-m",), [h("ENTER")]), (("BSpace",), [h("BACKSPACE")]),
    (("C-h",), [h("BACKSPACE")]), (("Escape",), [h("ESC")]),
    (("a",), [h("a")]), (("H",), [h("H")]), (("D",), [h("D")]),
] + [(("F%d" % n,), [h("F%d" % n)]) for n in range(1, 11)] + [
    # Other forms, sent as raw bytes: rxvt, Linux console, SS3, xterm, modified keys.
    (("-H", "1b 5b 37 7e"), [h("HOME")]), (("-H", "1b 5b 38 7e"), [h("END")]),
    (("-H", "1b 5b 31 7e"), [h("HOME")]), (("-H", "1b 5b 34 7e"), [h("END")]),
    (("-H", "1b 5b 48"), [h("HOME")]), (("-H", "1b 5b 46"), [h("END")]),
    (("-H", "1b 4f 48"), [h("HOME")]), (("-H", "1b 4f 41"), [h("UP")]),
    (("-H", "1b 5b 31 31 7e"), [h("F1")]), (("-H", "1b 5b 5b 41"), [h("F1")]),
    (("-H", "1b 5b 5b 45"), [h("F5")]), (("-H", "1b 5b 32 31 7e"), [h("F10")]),
    (("-H", "1b 5b 31 3b 35 41"), ["8D"]),  # Ctrl+Up: scan code 141 as its byte
    (("-H", "7f"), [h("BACKSPACE")]),
    # Several keys in one write; an Escape before a plain letter is that letter with Alt.
    (("-H", "1b 5b 41 61 1b 4f 50 0d"), [h("UP"), h("a"), h("F1"), h("ENTER")]),
    (("-H", "1b 61"), ["1E"]),
    (("-H", "c3"), ["C3"]),
    # Alt forms as the terminal sends them (ESC and the key): the single byte of the PC's Alt
    # scan code, which for Alt+] (27) reads as ESC.
    (("M-a",), ["1E"]), (("M-A",), ["1E"]), (("M-q",), ["10"]), (("M-m",), ["32"]),
    (("M-1",), ["78"]), (("M-0",), ["81"]), (("M-=",), ["83"]), (("M-/",), ["35"]),
    (("M-]",), [h("ESC")]), (("M-BSpace",), ["0E"]), (("M-Enter",), ["1C"]),
    (("M-Tab",), ["A5"]), (("M-Escape",), ["01"]), (("M-[",), ["1A"]), (("M-Up",), ["98"]),
    (("M-a", "b"), ["1E", h("b")]),
]


def test_keys():
    run = Run(["keys", "{dir}/keys.log"])
    log_path = os.path.join(run.dir, "keys.log")
    if not wait_for(screen_shows("KEYS READY", 1), "the key screen"):
        return
    def logged():
        if not os.path.exists(log_path):
            return []
        with open(log_path) as f:
            return f.read().split()
    count = 0
    for keys, want in KEY_CASES:
        if keys[0] == "-H":
            run.send_hex(keys[1])
        else:
            run.send(*keys)
        count += len(want)
        got = wait_for(lambda: logged() if len(logged()) >= count else None,
                       "key names for %s" % (keys,), 5)
        if got is None:
            return
        check(got[count - len(want):count] == want,
              "keys %s named %s, want %s" % (keys, got[count - len(want):count], want))
        shown = "KEY %d %s " % (count, want[-1])
        grid = wait_for(lambda: (lambda g: g if row_text(g, 2).startswith(shown) else None)(
            capture()), "%r on screen after %s" % (shown, keys), 5)
        if grid is None:
            return
    # A lone Escape, with nothing after it, is the Escape key once the short wait runs out; a
    # letter typed after a pause is a key of its own, not Alt with the letter.
    for escape in [("-H", "1b"), ("Escape",)]:
        if escape[0] == "-H":
            run.send_hex(escape[1])
        else:
            run.send(*escape)
        got = wait_for(lambda: logged() if len(logged()) > count else None, "a lone Escape", 5)
        check(got is not None and got[count] == h("ESC"), "lone Escape %s: %s" % (escape, got))
        count += 1
        time.sleep(0.3)
        run.send("a")
        got = wait_for(lambda: logged() if len(logged()) > count else None, "a slow letter", 5)
        check(got is not None and got[count] == h("a"), "a after Escape %s: %s" % (escape, got))
        count += 1
    run.send("q")
    check(run.exit_code() == 0, "keys: exit code 0")
    check(run.modes_restored(), "keys: terminal modes restored")


def test_keys_interrupted():
    run = Run(["keys"])
    if not wait_for(screen_shows("KEYS READY", 1), "the key screen"):
        return
    run.send("C-c")
    check(run.exit_code() == 130, "Ctrl+C ends the program by its signal")
    check(run.modes_restored(), "interrupted: terminal modes restored")


def test_keys_redirected():
    run = Run(["keys", "{dir}/keys.log"], stdin="a\x1b[A")
    log_path = os.path.join(run.dir, "keys.log")
    check(run.exit_code() == 0, "redirected input: the end of the input ends with code 0")
    with open(log_path) as f:
        got = f.read().split()
    check(got == [h("a"), h("ESC"), h("["), h("A")], "redirected keys, one byte each: %s" % got)
    check(run.modes_restored(), "redirected: terminal modes unchanged")


def test_notice():
    run = Run(["notice"])
    check(run.exit_code() == 0, "notice: exit code 0")
    check(run.modes_restored(), "notice: terminal modes restored")
    grid = wait_for(screen_shows("AFTER", 5), "the shell after the notice")
    if grid is None:
        return
    title = "** MENU FILE ERROR **"
    line3 = "Cannot find NODEDUES.MNU or the file is corrupt.  Please remedy the problem"
    line4 = "and re-run the program."
    for col in range(1, 81):
        cell = grid[0][col - 1]
        want = title[col - 28] if 28 <= col < 28 + len(title) else " "
        check((cell.char, cell.fg, cell.bg) == (want, 0, 7), "title bar %d: %r" % (col, cell))
    for row, text in [(2, ""), (3, line3), (4, line4)] + [(r, "") for r in range(6, 26)]:
        for col in range(1, 81):
            cell = grid[row - 1][col - 1]
            want = text[col - 1] if col <= len(text) else " "
            check((cell.char, cell.fg, cell.bg) == (want, 7, 0),
                  "notice %d,%d: %r, want %r" % (row, col, cell, want))
    # The shell's AFTER lands where the notice left the cursor, in the terminal's own colours.
    check(row_text(grid, 5, 1, 5) == "AFTER", "cursor left at row 5, column 1")
    check((grid[4][0].fg, grid[4][0].bg) == (None, None), "colours reset after the notice")
    check(all(row_text(grid, r).strip() == "" for r in range(6, 26)), "rows 6-25 blank")


def test_fatal_prompt():
    run = Run(["fatal"])
    if not wait_for(screen_shows("FATAL READY", 1), "the fatal run"):
        return
    run.send("x", "y", "z")  # typed ahead during the pause: must not answer the prompt
    grid = wait_for(screen_shows("Hit any key to return to system"), "the key prompt")
    if grid is None:
        return
    report = ("Illegal function call in line No line number in module NDR-0003 at address "
              "6000:0102")
    check(any(report in row_text(grid, r, 1, COLS) for r in range(1, ROWS + 1)),
          "the fatal report on screen")
    time.sleep(0.7)
    check(run.still_running(), "type-ahead answered the prompt")
    check(not any("xyz" in row_text(grid, r, 1, COLS) or "x" == row_text(grid, r, 1, 1)
                  for r in range(2, ROWS + 1)), "type-ahead echoed")
    run.send("k")
    check(run.exit_code() == 255, "fatal: exit code 255")
    check(run.modes_restored(), "fatal: terminal modes restored")
    after = capture()
    check(not any("k" in row_text(after, r, 1, COLS).replace("Hit any key", "")
                  .replace("NDR-0003", "").replace("line", "") for r in range(2, ROWS + 1)
                  if "AFTER" not in row_text(after, r, 1, COLS)),
          "the answering key was echoed")


def test_fatal_without_terminal_input():
    run = Run(["fatal"], stdin="")
    check(run.exit_code(timeout=10) == 255, "fatal with redirected input: exit code 255 at once")
    grid = capture()
    check(not any("Hit any key" in row_text(grid, r, 1, COLS) for r in range(1, ROWS + 1)),
          "no key prompt when input is not a terminal")


def main():
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed; these tests need a real terminal inside tmux")
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        return 77
    try:
        # A session that lives through all the runs, so the server does not exit (and race the
        # next run's start) each time a run's session is killed.
        tmux("new-session", "-d", "-s", "keeper", "-x", str(COLS), "-y", str(ROWS), "sleep",
             "3600")
        for test in [test_frame, test_keys, test_keys_interrupted, test_keys_redirected,
                     test_notice, test_fatal_prompt, test_fatal_without_terminal_input]:
            print("--", test.__name__)
            before = len(failures)
            test()
            tmux("kill-session", "-t", "probe", check_rc=False)
            print("   ok" if len(failures) == before else "   FAILED")
    finally:
        tmux("kill-server", check_rc=False)
        shutil.rmtree(WORK_DIR, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
