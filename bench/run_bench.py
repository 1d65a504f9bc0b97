#!/usr/bin/env python3
"""What the terminal receives from the editor, beside a minimal ncurses program and the
physical minimum, in an 80x25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8).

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

ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
       "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/")}
ESC = b"\x1b"
DOWN = b"\x1bOB"
TAB = b"\t"
ENTER = b"\r"
CTRL_Q = b"\x11"


class Program:
    """One run of a program in its own 80x25 pseudo-terminal."""

    def __init__(self, argv, cwd):
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            try:
                os.chdir(cwd)
                os.execvpe(argv[0], argv, ENV)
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
        return bytes(data)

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

    # 2. bytes per key in each scenario
    def per_key(self):
        results = {}
        scenarios = {
            "typed character (overwrite, Add description)":
                ([b"a", ENTER, b"a", TAB], [b"x"] * 10, [b"x"] * 10),
            "picker move (Down)": ([b"c"], [DOWN] * 10, [DOWN] * 10),
            "field change (Tab)": ([b"a", ENTER, b"a"], [TAB] * 10, [TAB] * 10),
            "menu redraw (Esc from the picker)": ([], [b"c", ESC] * 5, [ESC] * 5),
        }
        for name, (prelude, editor_keys, minimal_keys) in scenarios.items():
            editor_sizes, minimal_sizes = [], []
            p = self.editor_run()
            p.drain(quiet=0.15)
            for k in prelude:
                p.key(k)
            for i, k in enumerate(editor_keys):
                got = p.key(k)
                if not name.startswith("menu") or i % 2 == 1:
                    editor_sizes.append(len(got))
            p.finish(ESC, ESC, ESC)
            m = self.minimal_run()
            m.drain(quiet=0.15)
            for k in minimal_keys:
                minimal_sizes.append(len(m.key(k)))
            m.finish(CTRL_Q)
            results[name] = (editor_sizes, minimal_sizes)
        return results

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
            match = re.match(r"BM_(\w+)_median\s+([\d.]+) (\w+)", line)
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

    def physical_minimum_first_screen(self):
        """The bytes of the first screen's non-blank glyphs in UTF-8."""
        printed = subprocess.run([self.editor, "--print", self.builtin_copy()], capture_output=True).stdout
        prompt = "(A)dd (C)hange (D)elete   (T)itle/colors   (Q)uit  (A,C,D,T,Q)  \u25ba \u25c4"
        text = printed.decode("utf-8") + prompt
        return sum(len(ch.encode("utf-8")) for ch in text if ch not in " \n")

    def builtin_copy(self):
        path = os.path.join(self.work, "builtin.tbl")
        with open(path, "wb") as f:
            f.write(b"15,0,0,TAVELO\r\nF,P,Database,,\\ZDB,ZDB.EXE,\r\nC, ,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
                    b"T, ,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
                    b"D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n")
        return path

    def run(self):
        print(f"tavelo-edit benchmark on {platform.node()} ({platform.machine()}, "
              f"{os.cpu_count()} cores, {platform.platform()}), {self.rounds} rounds;"
              " medians with (min-max)\n")
        times, sizes, ratios = self.first_screen()
        minimum = self.physical_minimum_first_screen()
        print("1. Start to the first complete screen")
        print(f"   editor   {fmt(times['editor'], ' ms')}   {fmt(sizes['editor'], ' bytes', 0)}")
        print(f"   minimal  {fmt(times['minimal'], ' ms')}   {fmt(sizes['minimal'], ' bytes', 0)}")
        print(f"   physical minimum {minimum} bytes; paired time ratio {fmt(ratios, '', 2)}")
        first_bytes = statistics.median(sizes["editor"]) / statistics.median(sizes["minimal"])
        self.goal("first screen bytes / minimal program", first_bytes, 1.2, "x")
        self.goal("start to first screen / minimal program (paired median)",
                  statistics.median(ratios), 1.5, "x")

        print("\n2. Bytes per key")
        for name, (editor_sizes, minimal_sizes) in self.per_key().items():
            print(f"   {name:48} editor {fmt(editor_sizes, '', 0)}  minimal {fmt(minimal_sizes, '', 0)}")
            if name.startswith("typed"):
                self.goal("bytes per typed character", statistics.median(editor_sizes), 25)
        print("   physical minimum per typed character: one cursor move and the character, 9 bytes")

        editor_kb, minimal_kb = self.memory()
        print(f"\n3. Peak resident memory after 50 keys: editor {editor_kb} kB, minimal {minimal_kb} kB")
        self.goal("peak memory / minimal program", editor_kb / minimal_kb, 1.2, "x")

        if shutil.which("valgrind"):
            e0, e_key, m0, m_key = self.callgrind()
            print("\n4. Instructions (callgrind)")
            print(f"   start, first screen, Esc: editor {e0:,}  minimal {m0:,}")
            print(f"   per keystroke:            editor {e_key:,.0f}  minimal {m_key:,.0f}")
            self.goal("instructions per keystroke / minimal program", e_key / max(m_key, 1), 2.0, "x")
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
