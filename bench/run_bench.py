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
from terminal_model import Terminal

ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
       "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/")}
ESC = b"\x1b"
DOWN = b"\x1bOB"
TAB = b"\t"
ENTER = b"\r"
CTRL_Q = b"\x11"
F1 = b"\x1bOP"
F10 = b"\x1b[21~"
INSERT = b"\x1b[2~"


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


class Bench:
    def __init__(self, build, rounds):
        build = os.path.abspath(build)
        self.editor = os.path.join(build, "tavelo-edit")
        self.minimal = os.path.join(build, "bench", "minimal_menu")
        self.table_bench = os.path.join(build, "bench", "table_file_bench")
        self.rounds = rounds
        self.work = tempfile.mkdtemp(prefix="tavelo-bench-")
        self.table = os.path.join(self.work, "absent.tbl")  # the built-in table
        self.goals = []

    def editor_run(self):
        return Program([self.editor, self.table], self.work)

    def minimal_run(self):
        return Program([self.minimal], self.work)

    # 1. the first screen
    def first_screen(self):
        times = {"editor": [], "minimal": []}
        sizes = {"editor": [], "minimal": []}
        ratios = []
        for _ in range(self.rounds):
            pair = {}
            for name, start, quit_keys in [("editor", self.editor_run, [ESC]),
                                           ("minimal", self.minimal_run, [CTRL_Q])]:
                p = start()
                screen = p.drain(quiet=0.15)
                elapsed = (p.last_byte - p.started) * 1000
                times[name].append(elapsed)
                sizes[name].append(len(screen))
                pair[name] = elapsed
                p.finish(*quit_keys)
            ratios.append(pair["editor"] / pair["minimal"])
        return times, sizes, ratios

    # 2. every change of screen against its physical minimum
    def twenty_rows(self):
        path = os.path.join(self.work, "twenty.tbl")
        with open(path, "wb") as f:
            f.write(b"14,1,1,Twenty operations\r\n")
            for i in range(20):
                f.write(b"%c,P,Operation number %d,C,\\DIR%d,PROG%d.EXE,-x\r\n"
                        % (ord("A") + i, i, i, i))
        return path

    def first_frame(self, table, env=None):
        p = Program([self.editor, table], self.work, env)
        before = p.model.snapshot()
        sent = p.drain(quiet=0.2)
        result = (len(sent), minimum(before, p.model.snapshot()))
        return p, result

    def editor_change(self, prelude, keys, table=None):
        p, _ = self.first_frame(table or self.table)
        for k in prelude:
            p.key(k)
        result = p.change(keys)
        p.finish(ESC, ESC, ESC, b"y")
        return result

    def minimal_change(self, keys):
        m = self.minimal_run()
        m.drain(quiet=0.15)
        sent = len(m.key(keys))
        m.finish(CTRL_Q)
        return sent

    def closing_screen(self, env=None):
        p, _ = self.first_frame(self.table, env)
        sent = p.key(ESC, quiet=0.3)
        before_exit = len(sent)
        return p, sent, before_exit

    def changes(self):
        rows = []
        p, first = self.first_frame(self.table)
        p.finish(ESC)
        m = self.minimal_run()
        minimal_first = len(m.drain(quiet=0.15))
        m.finish(CTRL_Q)
        rows.append(("first frame, built-in table", *first, minimal_first))
        p, first20 = self.first_frame(self.twenty_rows())
        p.finish(ESC)
        rows.append(("first frame, 20 operations", *first20, None))
        rows.append(("picker move", *self.editor_change([b"c"], DOWN),
                     self.minimal_change(DOWN)))
        rows.append(("picker move, 20 operations",
                     *self.editor_change([b"c"], DOWN, self.twenty_rows()), None))
        rows.append(("ten picker moves sent at once", *self.editor_change([b"c"], DOWN * 10), None))
        rows.append(("move step (M)", *self.editor_change([b"m", ENTER], DOWN), None))
        rows.append(("move step (M), 20 operations",
                     *self.editor_change([b"m", ENTER], DOWN, self.twenty_rows()), None))
        rows.append(("open the operation form (Add)", *self.editor_change([b"a", ENTER], b"a"), None))
        rows.append(("open the operation form (Change)", *self.editor_change([b"c"], ENTER), None))
        rows.append(("typed character, overwrite",
                     *self.editor_change([b"a", ENTER, b"a", TAB], b"x"), self.minimal_change(b"x")))
        rows.append(("typed character, insert",
                     *self.editor_change([b"a", ENTER, b"a", TAB, INSERT], b"x"), None))
        rows.append(("Tab in the form", *self.editor_change([b"a", ENTER, b"a"], TAB), None))
        rows.append(("title question", *self.editor_change([], b"t"), None))
        rows.append(("foreground color screen", *self.editor_change([b"t"], ENTER), None))
        rows.append(("background color screen", *self.editor_change([b"t", ENTER], ENTER), None))
        rows.append(("back to the menu from the colors", *self.editor_change([b"t", ENTER], ESC),
                     None))
        rows.append(("back to the menu from a form", *self.editor_change([b"c", ENTER], F10), None))
        rows.append(("help screen", *self.editor_change([], F1), None))
        p, _ = self.first_frame(self.table)
        rows.append(("resize to 100x30", *p.resize(30, 100), None))
        p.finish(ESC)
        p, _ = self.first_frame(self.table)
        before = p.model.snapshot()
        sent = p.key(ESC, quiet=0.3)
        p.finish()
        # Printed onto the user's own screen, which it may not clear.
        rows.append(("closing screen at exit", len(sent),
                     minimum(before, p.model.snapshot(), clear=False), None))
        return rows

    def vt100_closing_screen(self):
        p, _ = self.first_frame(self.table, {**ENV, "TERM": "vt100"})
        sent = p.key(ESC, quiet=0.3)
        p.finish()
        return b"$<" in sent

    # 3. peak memory after 50 keys
    def memory(self):
        p = self.editor_run()
        p.drain(quiet=0.15)
        for k in [b"a", ENTER, b"a", TAB] + [b"m"] * 46:
            p.key(k, quiet=0.02)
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
        log = os.path.join(self.work, "callgrind.log")
        p = Program(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                     f"--log-file={log}", *argv], self.work)
        p.drain(quiet=1.0, timeout=60)
        for k in keys:
            p.key(k, quiet=0.3)
        p.finish(*quit_keys)
        with open(log) as f:
            found = re.search(r"Collected\s*:\s*(\d+)", f.read())
        return int(found.group(1)) if found else 0

    def callgrind(self):
        prelude = [b"a", ENTER, b"a", TAB]
        editor_argv = [self.editor, self.table]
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
        counts = []
        for rounds in (0, 100):
            log = os.path.join(self.work, "tables.log")
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                            f"--log-file={log}", self.table_bench, "--rounds", str(rounds)],
                           capture_output=True)
            with open(log) as f:
                counts.append(int(re.search(r"Collected\s*:\s*(\d+)", f.read()).group(1)))
        return times, (counts[1] - counts[0]) / 100

    def goal(self, what, figure, limit, unit=""):
        met = figure <= limit
        self.goals.append((what, figure, limit, unit, met))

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
        images = {name: us for name, us in times.items() if "/" in name}
        times = {name: us for name, us in times.items() if "/" not in name}
        print("\n5. Full table (20 rows, full-width cells), file in "
              + ("/dev/shm" if os.access("/dev/shm", os.W_OK) else "/tmp"))
        for name, us in times.items():
            print(f"   {name:14} {us:8.1f} us")
        print(f"   load and save: {instructions:,.0f} instructions")
        self.goal("full table load and save", sum(times.values()) / 1000, 1.0, " ms")
        print("\n6. The full table inside a disk image: open, Q's look and save, against a bare"
              " mcopy read and write")
        for arg, kind in (("0", "1.44 MB floppy"), ("1", "512 MB hard disk")):
            ours = images.get(f"ImageOpenAndSave/{arg}")
            bare = images.get(f"BareMcopyReadAndWrite/{arg}")
            if ours is None or bare is None:
                print(f"   {kind}: not measured (mtools, dosfstools or fdisk missing?)")
                continue
            print(f"   {kind:18} editor {ours / 1000:6.1f} ms   bare mcopy {bare / 1000:6.1f} ms")
            self.goal(f"open and save in a {kind} image / bare mcopy", ours / bare, 3.0, "x")
        self.goal("full table load and save, instructions", instructions, 300000)

        print("\nGoals")
        for what, figure, limit, unit, met in self.goals:
            print(f"   {what:58} {figure:12,.2f}{unit}  (at most {limit:,}{unit})  "
                  f"{'met' if met else 'missed'}")
        shutil.rmtree(self.work, True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    Bench(args.build, args.rounds).run()


if __name__ == "__main__":
    main()
