#!/usr/bin/env python3
"""What the terminal receives from the editor, beside a minimal ncurses program and the
physical minimum, in an 80x25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8). Every byte
is also fed to a model of the terminal (terminal_model.py), so that each change's physical
minimum (physical_minimum.py) is computed from the screens before and after it. The minimal
program's bytes stand beside the changes it draws the same way: the first frame, a picker move
(its highlight moves between two lines) and a typed character.

Usage: run_bench.py BUILD_DIR [--rounds N]"""
import argparse
import fcntl
import json
import os
import platform
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

from physical_minimum import minimum

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from terminal_model import Terminal

ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
       "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/")}
ESC = b"\x1b"
DOWN = b"\x1bOB"
TAB = b"\t"
ENTER = b"\r"
CTRL_Q = b"\x11"
F1 = b"\x1bOP"
F2 = b"\x1bOQ"
F10 = b"\x1b[21~"
INSERT = b"\x1b[2~"


class BenchError(Exception):
    """A measurement that is not what its row names: the bench fails instead of printing it."""


class Program:
    """One run of a program in its own 80x25 pseudo-terminal."""

    def __init__(self, argv, cwd, env=None):
        self.model = Terminal(25, 80)
        self.env = env or ENV
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            try:
                os.chdir(cwd)
                os.execvpe(argv[0], argv, self.env)
            finally:
                os._exit(127)
        self.received = 0
        self.last_byte = self.started

    def drain(self, quiet=0.06, timeout=30.0):
        """Reads until nothing arrives for `quiet` seconds; returns the bytes read."""
        data = bytearray()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            self.last_byte = time.monotonic()
        self.received += len(data)
        self.model.feed(bytes(data))
        return bytes(data)

    def change(self, data, quiet=0.08):
        """The bytes one key (or a burst) makes the program send, and their physical minimum."""
        before = self.model.snapshot()
        sent = self.key(data, quiet)
        return len(sent), minimum(before, self.model.snapshot())

    def resize(self, rows, columns, quiet=0.15):
        self.model.resize(rows, columns)
        before = self.model.snapshot()
        # The kernel sends the one SIGWINCH a real resize makes: a second one from here could
        # make the program draw twice.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        sent = self.drain(quiet)
        return len(sent), minimum(before, self.model.snapshot())

    def key(self, data, quiet=0.06):
        os.write(self.fd, data)
        return self.drain(quiet)

    def text(self):
        return "\n".join("".join(cell[0] for cell in row) for row in self.model.snapshot()[0])

    def wait_for(self, words, timeout=30.0):
        """Reads until the model shows words; the time they were complete, from the start."""
        deadline = time.monotonic() + timeout
        while words not in self.text():
            if time.monotonic() > deadline:
                raise BenchError(f"never showed {words!r}:\n{self.text()}")
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                raise BenchError(f"ended before showing {words!r}")
            self.received += len(chunk)
            self.model.feed(chunk)
            self.last_byte = time.monotonic()
        return (self.last_byte - self.started) * 1000

    def peak_memory_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM"):
                    return int(line.split()[1])
        return 0

    def finish(self, *keys):
        for k in keys:
            self.key(k)
        try:
            os.close(self.fd)
        except OSError:
            pass
        _, status = os.waitpid(self.pid, 0)
        return status


def median_spread(values):
    return statistics.median(values), min(values), max(values)


def fmt(values, unit="", digits=1):
    m, lo, hi = median_spread(values)
    return f"{m:.{digits}f}{unit} ({lo:.{digits}f}-{hi:.{digits}f})"


MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
DOWN_BURST = 1000


def timed(argv, cwd, env=None, stdin=None):
    """Wall time of one run to its end, in ms."""
    started = time.monotonic()
    subprocess.run(argv, cwd=cwd, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return (time.monotonic() - started) * 1000


def pipeline_ms(image, cwd):
    """A bare mcopy read of the table piped into a bare mcopy write of it."""
    started = time.monotonic()
    reader = subprocess.Popen(["mcopy", "-i", image, "::TAVELO.TBL", "-"], stdout=subprocess.PIPE,
                              env=MTOOLS, cwd=cwd)
    subprocess.run(["mcopy", "-o", "-i", image, "-", "::TAVELO.TBL"], stdin=reader.stdout,
                   env=MTOOLS, cwd=cwd, check=True)
    reader.wait()
    return (time.monotonic() - started) * 1000


class Bench:
    def __init__(self, build, rounds):
        build = os.path.abspath(build)
        self.editor = os.path.join(build, "tavelo-edit")
        self.minimal = os.path.join(build, "bench", "minimal_menu")
        self.table_bench = os.path.join(build, "bench", "table_file_bench")
        self.rounds = rounds
        self.work = tempfile.mkdtemp(prefix="tavelo-bench-")
        self.goals = []
        self.folders = 0

    # Every run in a folder of its own: nothing one leaves (a copy of unsaved changes) is seen
    # by the next.
    def fresh(self):
        self.folders += 1
        folder = os.path.join(self.work, f"run{self.folders}")
        os.mkdir(folder)
        return folder

    def editor_run(self, table=None, cwd=None, env=None, args=()):
        cwd = cwd or self.fresh()
        argv = [self.editor, *args] + ([table] if table else [os.path.join(cwd, "absent.tbl")])
        return Program(argv, cwd, env)

    def minimal_run(self):
        return Program([self.minimal], self.fresh())

    def expect(self, program, words, what):
        if words not in program.text():
            raise BenchError(f"{what}: the screen does not show {words!r}:\n{program.text()}")

    # 1. the first screen
    def first_screen(self):
        times = {"editor": [], "minimal": []}
        sizes = {"editor": [], "minimal": []}
        ratios = []
        for _ in range(self.rounds):
            pair = {}
            for name, start, quit_keys, words in [
                    ("editor", self.editor_run, [ESC], "(A,C,D,T,Q)"),
                    ("minimal", self.minimal_run, [CTRL_Q], "Operations")]:
                p = start()
                screen = p.drain(quiet=0.15)
                self.expect(p, words, f"first screen of the {name} program")
                elapsed = (p.last_byte - p.started) * 1000
                times[name].append(elapsed)
                sizes[name].append(len(screen))
                pair[name] = elapsed
                p.finish(*quit_keys)
            ratios.append(pair["editor"] / pair["minimal"])
        return times, sizes, ratios

    # 2. every change of screen against its physical minimum
    def twenty_rows(self, folder):
        path = os.path.join(folder, "twenty.tbl")
        with open(path, "wb") as f:
            f.write(b"14,1,1,Twenty operations\r\n")
            for i in range(20):
                f.write(b"%c,P,Operation number %d,C,\\DIR%d,PROG%d.EXE,-x\r\n"
                        % (ord("A") + i, i, i, i))
        return path

    def first_frame(self, table=None, env=None, args=(), words="(A,C,D,T,Q)"):
        folder = self.fresh()
        p = self.editor_run(table(folder) if callable(table) else table, folder, env, args)
        before = p.model.snapshot()
        sent = p.drain(quiet=0.2)
        self.expect(p, "(A,C,D,T,Q)", "the first frame")
        self.expect(p, words, "the first frame")
        result = (len(sent), minimum(before, p.model.snapshot()))
        return p, result

    def editor_change(self, prelude, keys, words, table=None):
        p, _ = self.first_frame(table)
        for k in prelude:
            p.key(k)
        result = p.change(keys)
        self.expect(p, words, f"after {keys!r}")
        p.finish(ESC, ESC, ESC, b"y")
        return result

    def minimal_change(self, keys):
        m = self.minimal_run()
        m.drain(quiet=0.15)
        sent = len(m.key(keys))
        m.finish(CTRL_Q)
        return sent

    CHANGES = [
        # name, prelude, keys, what the screen shows after them, the table
        ("picker move", [b"c"], DOWN, "Pick an operation to CHANGE", None),
        ("picker move, 20 operations", [b"c"], DOWN, "Pick an operation to CHANGE", "twenty"),
        ("ten picker moves sent at once", [b"c"], DOWN * 10, "Pick an operation to CHANGE", None),
        ("move step (M)", [b"m", ENTER], DOWN, "Carry it with the arrows", None),
        ("move step (M), 20 operations", [b"m", ENTER], DOWN, "Carry it with the arrows",
         "twenty"),
        ("open the operation form (Add)", [b"a", ENTER], b"a", "THE OPERATION", None),
        ("open the operation form (Change)", [b"c"], ENTER, "THE OPERATION", None),
        ("typed character, overwrite", [b"a", ENTER, b"a", TAB], b"x", "THE OPERATION", None),
        ("typed character, insert", [b"a", ENTER, b"a", TAB, INSERT], b"x", "THE OPERATION",
         None),
        ("Tab in the form", [b"a", ENTER, b"a"], TAB, "THE OPERATION", None),
        ("title question", [], b"t", "Title", None),
        ("foreground color screen", [b"t"], ENTER, "FOREGROUND COLORS", None),
        ("background color screen", [b"t", ENTER], ENTER, "BACKGROUND COLORS", None),
        ("back to the menu from the colors", [b"t", ENTER], ESC, "(A,C,D,T,Q)", None),
        ("back to the menu from a form", [b"c", ENTER], F10, "(A,C,D,T,Q)", None),
        ("help screen", [], F1, "KEYS AT THE COMMAND PROMPT", None),
    ]
    MINIMAL_CHANGES = {"picker move": DOWN, "typed character, overwrite": b"x"}

    def changes(self):
        rows = []
        p, first = self.first_frame()
        p.finish(ESC)
        m = self.minimal_run()
        minimal_first = len(m.drain(quiet=0.15))
        m.finish(CTRL_Q)
        rows.append(("first frame, built-in table", *first, minimal_first))
        p, first20 = self.first_frame(self.twenty_rows)
        p.finish(ESC)
        rows.append(("first frame, 20 operations", *first20, None))
        for name, prelude, keys, words, table in self.CHANGES:
            minimal = self.MINIMAL_CHANGES.get(name)
            rows.append((name, *self.editor_change(prelude, keys, words,
                                                   self.twenty_rows if table else None),
                         None if minimal is None else self.minimal_change(minimal)))
        p, _ = self.first_frame()
        rows.append(("resize to 100x30", *p.resize(30, 100), None))
        p.finish(ESC)
        p, _ = self.first_frame()
        before = p.model.snapshot()
        sent = p.key(ESC, quiet=0.3)
        self.expect(p, "Released under the MIT License", "the closing screen")
        p.finish()
        # Printed onto the user's own screen, which it may not clear.
        rows.append(("closing screen at exit", len(sent),
                     minimum(before, p.model.snapshot(), clear=False), None))
        return rows

    def vt100_closing_screen(self):
        p, _ = self.first_frame(None, {**ENV, "TERM": "vt100"})
        sent = p.key(ESC, quiet=0.3)
        p.finish()
        return b"$<" in sent

    # 3. peak memory after 50 keys
    def memory(self):
        p = self.editor_run()
        p.drain(quiet=0.15)
        for k in [b"a", ENTER, b"a", TAB] + [b"m"] * 46:
            p.key(k, quiet=0.02)
        self.expect(p, "THE OPERATION", "the form the 50 keys type into")
        editor = p.peak_memory_kb()
        p.finish(ESC, ESC)
        m = self.minimal_run()
        m.drain(quiet=0.15)
        for _ in range(50):
            m.key(b"m", quiet=0.02)
        minimal = m.peak_memory_kb()
        m.finish(CTRL_Q)
        return editor, minimal

    # 4. instructions under callgrind
    def instructions(self, argv, keys, quit_keys):
        folder = self.fresh()
        log = os.path.join(folder, "callgrind.log")
        p = Program(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                     f"--log-file={log}", *argv], folder)
        p.drain(quiet=1.0, timeout=60)
        for k in keys:
            p.key(k, quiet=0.3)
        p.finish(*quit_keys)
        with open(log) as f:
            found = re.search(r"Collected\s*:\s*(\d+)", f.read())
        if not found:
            raise BenchError("callgrind counted nothing")
        return int(found.group(1))

    def callgrind(self):
        prelude = [b"a", ENTER, b"a", TAB]
        editor_argv = [self.editor, "absent.tbl"]
        e0 = self.instructions(editor_argv, [], [ESC])
        e_prelude = self.instructions(editor_argv, prelude, [ESC, ESC])
        e50 = self.instructions(editor_argv, prelude + [b"k"] * 50, [ESC, ESC])
        m0 = self.instructions([self.minimal], [], [CTRL_Q])
        m50 = self.instructions([self.minimal], [b"k"] * 50, [CTRL_Q])
        return e0, (e50 - e_prelude) / 50, m0, (m50 - m0) / 50

    def table_file(self):
        out = subprocess.run([self.table_bench, "--benchmark_format=console",
                              "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                             capture_output=True, text=True).stdout
        times = {}
        for line in out.splitlines():
            match = re.match(r"BM_([\w/]+?)(?:/real_time)?_median\s+([\d.]+) (\w+)", line)
            if match:
                value = float(match.group(2)) * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[match.group(3)]
                times[match.group(1)] = value
        if not times:
            raise BenchError("the table file benchmark printed nothing")
        counts = []
        for rounds in (0, 100):
            log = os.path.join(self.fresh(), "tables.log")
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                            f"--log-file={log}", self.table_bench, "--rounds", str(rounds)],
                           capture_output=True)
            with open(log) as f:
                counts.append(int(re.search(r"Collected\s*:\s*(\d+)", f.read()).group(1)))
        return times, (counts[1] - counts[0]) / 100

    # 6. tables inside disk images, through a pseudo-terminal, against bare mtools
    def make_image(self, folder, hard_disk):
        table = b"15,0,0,Image\r\n" + b"".join(
            b"%c,P,Operation %d,C,\\DIR,PROG.EXE,\r\n" % (ord("A") + i, i) for i in range(20))
        path = os.path.join(folder, "hd.img" if hard_disk else "fd.img")
        if hard_disk:
            with open(path, "wb") as f:
                f.truncate(512 << 20)
            subprocess.run(["sfdisk", "-q", path], input=b"start=2048, type=c\n", check=True,
                           capture_output=True)
            subprocess.run(["mkfs.vfat", "-F", "32", "--offset", "2048", path], check=True,
                           capture_output=True)
            where = path + "@@1M"
        else:
            subprocess.run(["mkfs.vfat", "-C", path, "1440"], check=True, capture_output=True)
            where = path
        subprocess.run(["mcopy", "-i", where, "-", "::TAVELO.TBL"], input=table, env=MTOOLS,
                       check=True)
        return path, where

    def image_session_ms(self, folder, image):
        """Start on the image, move a row (M, Enter, Down, Enter), Q: to the process's end."""
        p = Program([self.editor, "--image", image], folder)
        # Keys typed before the terminal is raw would be changed on their way: they go once
        # the prompt is drawn (found in the bytes, the model is not kept up on this route).
        seen = b""
        while b"(A,C,D,T,Q)" not in seen:
            ready, _, _ = select.select([p.fd], [], [], 10)
            if not ready:
                raise BenchError(f"no prompt on {image}")
            seen += os.read(p.fd, 65536)
        os.write(p.fd, b"m" + ENTER + DOWN + ENTER + b"q")
        while True:
            ready, _, _ = select.select([p.fd], [], [], 10)
            try:
                if not ready or not os.read(p.fd, 65536):
                    break
            except OSError:
                break
        _, status = os.waitpid(p.pid, 0)
        elapsed = (time.monotonic() - p.started) * 1000
        os.close(p.fd)
        if status != 0:
            raise BenchError(f"the session on {image} ended with {status}")
        return elapsed

    def images(self):
        rows = []
        for hard_disk, kind in ((False, "floppy"), (True, "512 MB hard disk")):
            folder = self.fresh()
            image, where = self.make_image(folder, hard_disk)
            ours, bare, printed, read = [], [], [], []
            for _ in range(self.rounds):
                ours.append(self.image_session_ms(folder, image))
                bare.append(pipeline_ms(where, folder))
                printed.append(timed([self.editor, "--print", "--image", image], folder))
                read.append(timed(["mcopy", "-i", where, "::TAVELO.TBL", "-"], folder, MTOOLS))
            moved = subprocess.run(["mcopy", "-i", where, "::TAVELO.TBL", "-"], env=MTOOLS,
                                   capture_output=True).stdout
            if not moved.startswith(b"15,0,0,Image\r\nB,P,Operation 1,"):
                raise BenchError(f"the moves did not reach the {kind} image: {moved[:60]!r}")
            rows.append((f"open + move + Q through a pty, {kind} image", ours, "bare mcopy read | mcopy -o",
                         bare, 3.0))
            rows.append((f"--print --image, {kind}", printed, "bare mcopy read", read, 1.5))
        return rows

    # 7. start-up in a large folder, a large table, --check of a large folder, a burst of keys
    def first_frame_ms(self, argv, cwd):
        p = Program(argv, cwd)
        elapsed = p.wait_for("(A,C,D,T,Q)")
        kb = p.peak_memory_kb()
        p.finish(ESC)
        return elapsed, kb

    def large_folder(self, entries):
        folder = self.fresh()
        for n in range(entries):
            open(os.path.join(folder, f"entry{n:06d}.dat"), "w").close()
        return folder

    def start_up(self):
        rows = []
        empty, large = self.fresh(), self.large_folder(10000)
        table = b"15,0,0,Here\r\nA,P,Alpha,,,A.EXE,\r\n"
        for folder in (empty, large):
            for name in ("tavelo.tbl", "menu.tbl"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(table)
        for argv, what in (([self.editor], "no argument"), ([self.editor, "menu.tbl"],
                                                            "a file given")):
            ours, alone = [], []
            for _ in range(self.rounds):
                ours.append(self.first_frame_ms(argv, large)[0])
                alone.append(self.first_frame_ms(argv, empty)[0])
            rows.append((f"start in a folder of 10,000 entries, {what}", ours,
                         "the same in an empty folder", alone, 1.2))
        return rows

    def big_table(self):
        folder = self.fresh()
        big = os.path.join(folder, "big.tbl")
        with open(big, "wb") as f:
            f.write(b"15,1,1,Big\r\n")
            for i in range(10000):
                f.write(b"%c,P,Operation number %d,C,\\DIR,PROG.EXE,%s\r\n"
                        % (ord("A") + i % 26, i, b"p" * 6000))
        small = self.twenty_rows(folder)
        ours, twenty, ours_kb, twenty_kb = [], [], [], []
        for _ in range(self.rounds):
            elapsed, kb = self.first_frame_ms([self.editor, big], folder)
            ours.append(elapsed)
            ours_kb.append(kb)
            elapsed, kb = self.first_frame_ms([self.editor, small], folder)
            twenty.append(elapsed)
            twenty_kb.append(kb)
        size = os.path.getsize(big) >> 20
        return [(f"first frame of a {size} MB table (10,000 rows)", ours, "a 20-row table", twenty,
                 2.0),
                (f"peak memory, {size} MB table", ours_kb, "a 20-row table", twenty_kb, 1.2)]

    def check_large_folder(self):
        folder = self.fresh()
        drive = os.path.join(folder, "dos")
        big = os.path.join(drive, "BIG")
        os.makedirs(big)
        for n in range(100000):
            open(os.path.join(big, f"F{n}.EXE"), "w").close()
        with open(os.path.join(folder, "menu.tbl"), "wb") as f:
            f.write(b"15,0,0,Big\r\n" + b"".join(b"%c,P,Row %d,C,\\BIG,F%d.EXE,\r\n"
                                                 % (65 + i, i, i * 4999) for i in range(20)))
        ours, kernel = [], []
        for _ in range(self.rounds):
            ours.append(timed([self.editor, "--check", "--drive", "C=dos", "menu.tbl"], folder))
            kernel.append(timed(["ls", "-f", big], folder))
        return [("--check with a rows' folder of 100,000 entries", ours,
                 "the kernel's readdir of it (ls -f)", kernel, 1.5)]

    def burst_calls(self, folder, keys):
        """System calls of a run that opens the picker and then gets keys, under strace."""
        trace = os.path.join(folder, f"trace{len(keys)}")
        p = Program(["strace", "-f", "-c", "-o", trace, self.editor, "absent.tbl"], folder)
        p.wait_for("(A,C,D,T,Q)")
        p.key(b"c", quiet=0.3)
        if keys:
            p.key(keys, quiet=1.0)
        self.expect(p, "Pick an operation to CHANGE", "the burst of moves")
        p.finish(ESC, ESC)
        return self.strace_total(trace)

    def key_burst(self):
        """System calls per key of a burst of Down keys in the picker: the run with the burst
        against the same run without it."""
        folder = self.fresh()
        return (self.burst_calls(folder, DOWN * DOWN_BURST) - self.burst_calls(folder, b"")) / DOWN_BURST

    @staticmethod
    def strace_total(path):
        with open(path) as f:
            for line in f:
                if line.strip().endswith("total"):
                    return int(line.split()[2])
        raise BenchError("strace counted nothing")

    def goal(self, what, figure, limit, unit=""):
        met = figure <= limit
        self.goals.append((what, figure, limit, unit, met))

    def side_by_side(self, rows):
        print(f"   {'route':50} {'ours':>10} {'reference':>10} {'ratio':>6}")
        for name, ours, reference_name, reference, limit in rows:
            ratios = [a / max(b, 1e-9) for a, b in zip(ours, reference)]
            unit = " kB" if name.startswith("peak memory") else " ms"
            print(f"   {name:50} {statistics.median(ours):8.1f}{unit} "
                  f"{statistics.median(reference):8.1f}{unit} {statistics.median(ratios):6.2f}"
                  f"   ({reference_name})")
            self.goal(f"{name} / {reference_name}", statistics.median(ratios), limit, "x")

    CODE_PAGES = [(866, "Меню", "Программа"), (850, "Menú", "Operación")]

    @staticmethod
    def code_page_table(page, title, word):
        def make(folder):
            path = os.path.join(folder, f"cp{page}.tbl")
            with open(path, "wb") as f:
                f.write(b"14,1,1," + title.encode(f"cp{page}") + b"\r\n")
                for i in range(20):
                    f.write(b"%c,P,%s %d,C,\\DIR%d,PROG%d.EXE,-x\r\n"
                            % (ord("A") + i, word.encode(f"cp{page}"), i, i, i))
            return path
        return make

    def start_ms(self, table, args):
        p = self.editor_run(table(folder := self.fresh()), folder, None, args)
        p.drain(quiet=0.15)
        self.expect(p, "(A,C,D,T,Q)", "the first screen")
        elapsed = (p.last_byte - p.started) * 1000
        p.finish(ESC)
        return elapsed

    def code_pages(self):
        print(f"   {'code page':10} {'bytes':>6} {'minimum':>8} {'ratio':>6} {'start':>9} "
              f"{'437 start':>9} {'ratio':>6}")
        for page, title, word in self.CODE_PAGES:
            table = self.code_page_table(page, title, word)
            args = ("--codepage", str(page))
            p, (sent, least) = self.first_frame(table, None, args, f"{word} 19")
            p.finish(ESC)
            ratios, ours, plain = [], [], []
            for _ in range(self.rounds):
                ours.append(self.start_ms(table, args))
                plain.append(self.start_ms(self.twenty_rows, ()))
                ratios.append(ours[-1] / plain[-1])
            print(f"   {page:<10} {sent:6} {least:8} {sent / max(least, 1):6.2f} "
                  f"{statistics.median(ours):7.1f} ms {statistics.median(plain):6.1f} ms "
                  f"{statistics.median(ratios):6.2f}")
            self.goal(f"first frame under {page} / minimum", sent / max(least, 1), 1.2, "x")
            self.goal(f"start under {page} / the 437 start (paired median)",
                      statistics.median(ratios), 1.1, "x")

    FLEET = 1000
    FLEET_TABLE = b"15,1,1,Games\r\nA,P,Doom,C,\\GAMES,DOOM.EXE,\r\nB, ,Commander,C,\\NC,NC.EXE,\r\n"
    FLEET_ROW = "A,P,Doom II,C,\\GAMES,DOOM2.EXE,"

    def fleet_folder(self):
        folder = self.fresh()
        for i in range(self.FLEET):
            os.mkdir(os.path.join(folder, f"pc{i}"))
            with open(os.path.join(folder, f"pc{i}", "TAVELO.TBL"), "wb") as f:
                f.write(self.FLEET_TABLE)
        return folder

    def fleet_ms(self, argv_tail, one_run=False):
        folder = self.fleet_folder()
        xargs = ["xargs", "-0"] + ([] if one_run else ["-n", "1", "-P", str(os.cpu_count())])
        names = b"".join(f"pc{i}/TAVELO.TBL".encode() + b"\0" for i in range(self.FLEET))
        started = time.monotonic()
        done = subprocess.run(xargs + argv_tail, input=names, cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = (time.monotonic() - started) * 1000
        if done.returncode != 0:
            raise BenchError(f"the fleet change failed: {done.stderr.decode()[:400]}")
        wanted = self.FLEET_TABLE.replace(b"A,P,Doom,C,\\GAMES,DOOM.EXE,",
                                          self.FLEET_ROW.encode())
        for i in range(self.FLEET):
            with open(os.path.join(folder, f"pc{i}", "TAVELO.TBL"), "rb") as f:
                if f.read() != wanted:
                    raise BenchError(f"the fleet change left pc{i}/TAVELO.TBL otherwise")
        shutil.rmtree(folder, True)
        return elapsed

    def fleet(self):
        sed = ["sed", "-i", "s/^A,P,Doom,C,\\\\GAMES,DOOM.EXE,/" +
               self.FLEET_ROW.replace("\\", "\\\\") + "/"]
        ours = [self.editor, "--ensure", self.FLEET_ROW]
        rounds = max(3, self.rounds // 2)
        sed_ms, each, whole = [], [], []
        for _ in range(rounds):  # side by side, round by round
            sed_ms.append(self.fleet_ms(sed))
            each.append(self.fleet_ms(ours))
            whole.append(self.fleet_ms(ours, one_run=True))
        return [("--ensure on 1,000 files, xargs -n 1 -P", each, "sed -i, the same xargs", sed_ms,
                 1.5),
                ("--ensure naming all 1,000 files in one run", whole, "sed -i, the same xargs",
                 sed_ms, 1.5)]

    def picture_ms(self, table, folder, args):
        started = time.monotonic()
        done = subprocess.run([self.editor, "--print", *args, table], cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL)
        elapsed = (time.monotonic() - started) * 1000
        if done.returncode != 0 or not done.stdout:
            raise BenchError(f"--print {' '.join(args)} failed: {done.stderr.decode()[:300]}")
        if "--png" in args and not done.stdout.startswith(b"\x89PNG"):
            raise BenchError("--print --png wrote no PNG")
        return elapsed

    def pictures(self):
        folder = self.fresh()
        table = self.twenty_rows(folder)
        text, png = [], []
        for _ in range(max(self.rounds, 9)):  # side by side, run by run
            text.append(self.picture_ms(table, folder, []))
            png.append(self.picture_ms(table, folder, ["--png"]))
        return [("--print --png", png, "--print to a pipe", text, 2.0)]

    def svg_size(self):
        folder = self.fresh()
        done = subprocess.run([self.editor, "--print", "--svg", self.twenty_rows(folder)],
                              cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
        if done.returncode != 0 or not done.stdout.startswith(b"<svg"):
            raise BenchError("--print --svg wrote no SVG")
        return len(done.stdout)

    def browser(self):
        folder = self.fresh()
        big = os.path.join(folder, "dos", "BIG")
        os.makedirs(big)
        for i in range(10000):
            open(os.path.join(big, f"P{i:05d}.EXE"), "wb").close()
        table = os.path.join(folder, "big.tbl")
        with open(table, "wb") as f:
            f.write(b"15,1,1,Big\r\nA,P,One,C,\\BIG,P00000.EXE,\r\n")
        p = self.editor_run(table, folder, None, ("--drive", "C=dos"))
        p.drain(quiet=0.2)
        for k in (b"c", ENTER, TAB, TAB, TAB):
            p.key(k)
        self.expect(p, "THE OPERATION", "the Change form")
        opened = p.change(F2, quiet=0.2)
        self.expect(p, "P00000.EXE", "the list of programs")
        step = p.change(DOWN)
        self.expect(p, "C:\\BIG", "a step in the list")
        p.finish(ESC, ESC, ESC, b"y")
        return [("open the list on 10,000 entries", *opened), ("a step in the list", *step)]

    def try_row(self):
        folder = self.fresh()
        os.makedirs(os.path.join(folder, "dos", "WORK"))
        with open(os.path.join(folder, "dos", "WORK", "EL3.COM"), "wb") as f:
            f.write(bytes([0xB8, 0x03, 0x4C, 0xCD, 0x21]))
        with open(os.path.join(folder, "try.tbl"), "wb") as f:
            f.write(b"15,1,1,Try\r\nE, ,Three,C,\\WORK,EL3.COM,\r\n")
        with open(os.path.join(folder, "hand.conf"), "w") as f:
            f.write(f"[autoexec]\n@echo off\nmount c \"{folder}/dos\"\nc:\ncd \\WORK\n"
                    "EL3.COM\nexit\n")
        headless = {**os.environ, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
        ours, hand = [], []
        for _ in range(max(3, self.rounds // 2)):
            started = time.monotonic()
            done = subprocess.run([self.editor, "--drive", "C=dos", "--try", "E", "try.tbl"],
                                  cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
            ours.append((time.monotonic() - started) * 1000)
            if b"ended with errorlevel 3" not in done.stdout:
                raise BenchError(f"--try did not run the row: {done.stdout!r} {done.stderr!r}")
            hand.append(timed(["dosbox", "-conf", "hand.conf"], folder, headless,
                              subprocess.DEVNULL))
        return [("--try of a program that ends at once", ours, "dosbox -conf by hand", hand, 1.3)]

    def play_ms(self, folder, task):
        hosts = {f"pc{i}": {"table": os.path.join(folder, f"pc{i}.tbl")} for i in range(100)}
        inventory = os.path.join(folder, "inventory.json")
        with open(inventory, "w") as f:
            json.dump({"all": {"hosts": hosts, "vars": {
                "ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3"}}}, f)
        play = os.path.join(folder, "play.json")
        with open(play, "w") as f:
            json.dump([{"hosts": "all", "gather_facts": False, "tasks": [task]}], f)
        env = {**os.environ, "ANSIBLE_COLLECTIONS_PATH": os.path.join(REPOSITORY, "ansible"),
               "ANSIBLE_FORKS": str(os.cpu_count()), "ANSIBLE_HOME": os.path.join(folder, "home"),
               "ANSIBLE_LOCAL_TEMP": os.path.join(folder, "tmp"), "ANSIBLE_NOCOLOR": "1"}
        started = time.monotonic()
        done = subprocess.run(["ansible-playbook", "-i", inventory, play], env=env,
                              capture_output=True, text=True, cwd=folder)
        elapsed = (time.monotonic() - started) * 1000
        if done.returncode != 0 or "failed=0" not in done.stdout:
            raise BenchError(f"the play failed: {done.stdout[-600:]}")
        return elapsed

    def ansible_play(self):
        table = b"15,1,1,Games\r\nA,P,Doom,C,\\GAMES,DOOM.EXE,\r\n"
        ours = {"tavelo.edit.table": {"path": "{{ table }}", "executable": self.editor,
                                      "operations": [{"key": "A", "description": "Doom II"}]}}
        theirs = {"ansible.builtin.lineinfile": {
            "path": "{{ table }}", "regexp": "^A,P,Doom,",
            "line": "A,P,Doom II,C,\\GAMES,DOOM.EXE,\r"}}
        first, second, first_ref, second_ref = [], [], [], []
        for _ in range(3):
            for task, runs in ((ours, (first, second)), (theirs, (first_ref, second_ref))):
                folder = self.fresh()
                for i in range(100):
                    with open(os.path.join(folder, f"pc{i}.tbl"), "wb") as f:
                        f.write(table)
                runs[0].append(self.play_ms(folder, task))
                runs[1].append(self.play_ms(folder, task))
                with open(os.path.join(folder, "pc7.tbl"), "rb") as f:
                    if b"Doom II" not in f.read():
                        raise BenchError("the play did not change the tables")
        return [("a play on 100 hosts, one description", first, "lineinfile", first_ref, 1.2),
                ("the same play again, nothing to change", second, "lineinfile", second_ref, 1.2)]

    def run(self):
        print(f"tavelo-edit benchmark on {platform.node()} ({platform.machine()}, "
              f"{os.cpu_count()} cores, {platform.platform()}), {self.rounds} rounds;"
              " medians with (min-max)\n")
        times, sizes, ratios = self.first_screen()
        print("1. Start to the first complete screen")
        print(f"   editor   {fmt(times['editor'], ' ms')}   {fmt(sizes['editor'], ' bytes', 0)}")
        print(f"   minimal  {fmt(times['minimal'], ' ms')}   {fmt(sizes['minimal'], ' bytes', 0)}")
        print(f"   paired time ratio {fmt(ratios, '', 2)}")
        self.goal("start to first screen / minimal program (paired median)",
                  statistics.median(ratios), 1.1, "x")

        print("\n2. Every change of screen: bytes sent, the physical minimum, their ratio")
        print(f"   {'change':42} {'bytes':>6} {'minimum':>8} {'ratio':>6} {'minimal ncurses':>16}")
        one_move = None
        for name, sent, least, minimal in self.changes():
            ratio = sent / max(least, 1)
            shown = "" if minimal is None else str(minimal)
            print(f"   {name:42} {sent:6} {least:8} {ratio:6.2f} {shown:>16}")
            if name == "picker move":
                one_move = sent
            if name.startswith("ten picker moves"):
                self.goal("ten picker moves at once / one move", sent / max(one_move, 1), 2.0, "x")
            elif name.startswith("first frame"):
                self.goal(f"{name} / minimum", ratio, 1.25, "x")
            elif name.startswith("closing screen"):
                self.goal(f"{name} / minimum", ratio, 1.3, "x")
            elif name == "typed character, overwrite":
                self.goal("bytes per typed character (overwrite)", sent, 1)
            else:
                self.goal(f"{name} / minimum", ratio, 1.2, "x")
        padding = self.vt100_closing_screen()
        print(f"   closing screen under TERM=vt100: {'padding text in it' if padding else 'no padding text'}")
        self.goal("padding text in the closing screen under vt100", int(padding), 0)

        editor_kb, minimal_kb = self.memory()
        print(f"\n3. Peak resident memory after 50 keys: editor {editor_kb} kB, minimal {minimal_kb} kB")
        self.goal("peak memory / minimal program", editor_kb / minimal_kb, 1.1, "x")

        if shutil.which("valgrind"):
            e0, e_key, m0, m_key = self.callgrind()
            print("\n4. Instructions (callgrind)")
            print(f"   start, first screen, Esc: editor {e0:,}  minimal {m0:,}")
            print(f"   per keystroke:            editor {e_key:,.0f}  minimal {m_key:,.0f}")
            self.goal("instructions per keystroke / minimal program", e_key / max(m_key, 1), 1.5, "x")
        else:
            print("\n4. Instructions: valgrind is not installed")

        times, instructions = self.table_file()
        print("\n5. Full table (20 rows, full-width cells), file in "
              + ("/dev/shm" if os.access("/dev/shm", os.W_OK) else "/tmp"))
        for name, us in times.items():
            print(f"   {name:14} {us:8.1f} us")
        print(f"   load and save: {instructions:,.0f} instructions")
        self.goal("full table load and save", sum(times.values()) / 1000, 1.0, " ms")
        self.goal("full table load and save, instructions", instructions, 300000)

        print("\n6. Tables inside disk images, side by side with bare mtools")
        self.side_by_side(self.images())
        print("\n7. Start-up, a large table, --check of a large folder")
        self.side_by_side(self.start_up() + self.big_table() + self.check_large_folder())
        per_key = self.key_burst()
        print(f"\n8. A burst of {DOWN_BURST:,} keys: {per_key:.2f} system calls a key")
        self.goal("system calls per key in a burst", per_key, 3.0)

        print("\n9. Code pages: 20 rows in the code page's own letters")
        self.code_pages()

        print("\n10. A fleet: the same change of 1,000 table files, side by side with sed -i")
        self.side_by_side(self.fleet())

        print("\n11. Pictures of the preview (20 rows)")
        self.side_by_side(self.pictures())
        svg_kb = self.svg_size() / 1024
        print(f"   --print --svg: {svg_kb:.1f} kB")
        self.goal("SVG of the 20-row preview", svg_kb, 64, " kB")

        print("\n12. The list of programs (F2) on a folder of 10,000 entries")
        print(f"   {'change':42} {'bytes':>6} {'minimum':>8} {'ratio':>6}")
        for name, sent, least in self.browser():
            print(f"   {name:42} {sent:6} {least:8} {sent / max(least, 1):6.2f}")
            self.goal(f"{name} / minimum", sent / max(least, 1), 1.2, "x")

        print("\n13. Trying a row in DOSBox, headless, beside DOSBox started by hand")
        if shutil.which("dosbox"):
            self.side_by_side(self.try_row())
        else:
            print("   dosbox is not installed")

        print("\n14. An Ansible play on 100 local hosts, beside lineinfile making the same change")
        if shutil.which("ansible-playbook"):
            self.side_by_side(self.ansible_play())
        else:
            print("   ansible-playbook is not installed")

        print("\nGoals")
        for what, figure, limit, unit, met in self.goals:
            print(f"   {what:70} {figure:12,.2f}{unit}  (at most {limit:,}{unit})  "
                  f"{'met' if met else 'missed'}")
        shutil.rmtree(self.work, True)
        return all(met for *_, met in self.goals)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    bench = Bench(args.build, args.rounds)
    try:
        met = bench.run()
    except BenchError as failure:
        shutil.rmtree(bench.work, True)
        print(f"\nThe bench failed: {failure}", file=sys.stderr)
        sys.exit(1)
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
