"""Drives a program in a private tmux server: keys in, screen, colors and cursor out."""
import contextlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from sgr import Pen, apply_sgr

TAVELO_EDIT = os.environ.get("TAVELO_EDIT", "../../build-test/tavelo-edit")
CONSOLE_PROBE = os.environ.get("CONSOLE_PROBE", "../../build-test/tests/console_probe")

LOW_GLYPHS = [0x20, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB,
              0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C,
              0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194,
              0x25B2, 0x25BC]


def glyph(byte):
    """The character that a code page 437 byte shows on the PC screen."""
    if byte < 0x20:
        return chr(LOW_GLYPHS[byte])
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def cp437(text_bytes):
    return "".join(glyph(b) for b in text_bytes)


def steady(read, quiet, timeout, interval, changed_from=None):
    """Polls read() until its value stays the same for `quiet` seconds (and differs from
    `changed_from` when given), or the timeout passes; returns the last value."""
    deadline = time.monotonic() + timeout
    previous = read()
    stable_since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(interval)
        current = read()
        if current != previous:
            previous, stable_since = current, time.monotonic()
        elif changed_from is not None and current == changed_from:
            continue
        elif time.monotonic() - stable_since >= quiet:
            break
    return previous


class Terminal:
    """One program running in its own tmux server and session."""

    def __init__(self, argv, width=80, height=25, term="tmux-256color", lang="C.UTF-8",
                 cwd=None, env=None, record=False):
        self.server = "tavelo-" + uuid.uuid4().hex[:10]
        self.scratch = tempfile.mkdtemp(prefix="tavelo-term-")
        self.status_file = os.path.join(self.scratch, "status")
        self.stream_file = os.path.join(self.scratch, "stream")
        settings = {"LANG": lang, "LC_ALL": lang}
        if term is not None:
            settings["TERM"] = term
        settings.update(env or {})
        assignments = " ".join(f"{k}={shlex.quote(v)}" for k, v in settings.items())
        unset = "" if term is not None else "-u TERM "
        command = " ".join(shlex.quote(a) for a in argv)
        inner = (f"env {unset}{assignments} {command}; echo $? > {shlex.quote(self.status_file)}; "
                 f"tmux -L {self.server} wait-for -S exited; exec sleep 3600")
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "S", "-x", str(width),
                  "-y", str(height), "-c", cwd or os.getcwd(), "sh -c " + shlex.quote(inner))
        self.tmux("set-option", "-t", "S", "remain-on-exit", "on")
        if record:
            self.tmux("pipe-pane", "-O", "-t", "S", "cat >> " + shlex.quote(self.stream_file))
        self.last = None

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.server, *args], capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        # A program still running is killed outright: the hang-up that kill-server gives it
        # would reach LeakSanitizer's helper too, which leaves the program spinning for ever.
        shell = self.tmux("display-message", "-p", "-t", "S", "#{pane_pid}", check=False).strip()
        if shell.isdigit() and not os.path.exists(self.status_file):
            try:
                os.killpg(int(shell), signal.SIGKILL)
            except OSError:
                pass
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True)
        subprocess.run(["rm", "-rf", self.scratch])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- reading the terminal ----

    def text(self):
        return self.tmux("capture-pane", "-p", "-N", "-t", "S")

    def lines(self):
        rows = self.text().split("\n")
        return rows[:-1] if rows and rows[-1] == "" else rows

    def styled(self):
        return self.tmux("capture-pane", "-p", "-e", "-N", "-t", "S")

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "S", fmt).strip()

    def cursor(self):
        """(row, column, visible), 1-based."""
        x, y, flag = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y) + 1, int(x) + 1, flag == "1"

    def snapshot(self):
        return self.styled(), self.cursor()

    def settle(self, quiet=0.04, timeout=10.0, changed_from=None):
        """Waits until the screen and the cursor stay unchanged for `quiet` seconds (and differ
        from `changed_from` when given)."""
        self.last = steady(self.snapshot, quiet, timeout, 0.005, changed_from)
        return self.last

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.01)
        raise AssertionError(f"timed out waiting for {what}; screen:\n{self.text()}")

    def wait_for_text(self, needle, timeout=10.0):
        self.wait_for(lambda: needle in self.text(), timeout, repr(needle))
        self.settle()

    # ---- keys ----

    def keys(self, *names, expect_change=False):
        """Sends tmux key names one call each (Esc never merges with what follows)."""
        for name in names:
            before = self.snapshot()
            self.tmux("send-keys", "-t", "S", name)
            self.settle(changed_from=before if expect_change else None)

    def type(self, text):
        self.tmux("send-keys", "-t", "S", "-l", text)
        self.settle()

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "S", "-x", str(width), "-y", str(height))
        self.settle()

    # ---- the end of the run ----

    def wait_exit(self, timeout=20.0):
        try:
            subprocess.run(["tmux", "-L", self.server, "wait-for", "exited"], timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end; screen:\n" + self.text())
        with open(self.status_file) as f:
            return int(f.read().strip())

    def read_lines(self, path):
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().split()

    def program_pid(self):
        """The program's process: the pane's shell runs env, which execs it."""
        shell = self.display("#{pane_pid}")
        children = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout
        return int(children.split()[0])

    def stream(self):
        with open(self.stream_file, "rb") as f:
            return f.read()

    def settled_stream(self, quiet=0.15, timeout=10.0):
        """The output stream once tmux has stopped adding to it for `quiet` seconds."""
        return steady(self.stream, quiet, timeout, 0.01)


@contextlib.contextmanager
def fuse_fat_mount(image, mount):
    """The FAT image mounted read-write through fusefat at mount while the block runs; unmounted
    again, waiting while the mount is still busy."""
    os.makedirs(mount, exist_ok=True)
    subprocess.run(["fusefat", "-o", "rw+", image, mount], check=True, capture_output=True)
    try:
        yield mount
    finally:
        for _ in range(100):
            if subprocess.run(["fusermount", "-u", mount], capture_output=True).returncode == 0:
                break
            time.sleep(0.05)


class TableFileCase(unittest.TestCase):
    """A test with a scratch directory of its own for table files."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavelo-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def editor(self, *args, program=TAVELO_EDIT, **kw):
        kw.setdefault("cwd", self.dir)
        return Terminal([program, *args], **kw)


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cell_colors(styled_text):
    """Per row, per column: (character, foreground, background, bold) read from a capture
    with escapes. Colors are ANSI numbers 0-15, or None for the default."""
    rows = []
    pen = Pen()  # the state carries across line ends
    for line in styled_text.split("\n"):
        cells = []
        pos = 0
        for match in SGR.finditer(line):
            for ch in line[pos:match.start()]:
                cells.append((ch, pen.fg, pen.bg, pen.bold))
            pos = match.end()
            apply_sgr(pen, [int(c) if c else 0 for c in match.group(1).split(";")])
        for ch in line[pos:]:
            cells.append((ch, pen.fg, pen.bg, pen.bold))
        rows.append(cells)
    return rows


def pc_to_ansi(pc):
    return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)
