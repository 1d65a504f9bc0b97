"""Bad input, faults and signals: the table is never lost and the terminal never left broken."""
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase, Terminal

RELEASE_EDITOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../build/tavelo-edit")
START = b"15,0,0,Work menu\r\nA,P,Alpha,C,\\A,A.EXE,\r\nB, ,Beta,C,\\B,B.EXE,-b\r\n"
# Control bytes that the terminal library itself sends; none other may reach the terminal.
LIBRARY_CONTROLS = {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x1B}


class ReliabilityCase(TableFileCase):
    def assert_terminal_restored(self, t):
        t.settle()
        self.assertEqual(t.display("#{alternate_on}"), "0")
        self.assertTrue(t.cursor()[2], "the cursor is visible again")


class StartingWithoutAUsableTerminal(ReliabilityCase):
    def test_term_unset_is_refused_in_one_line(self):
        with self.editor("menu.tbl", term=None) as t:
            self.assertEqual(t.wait_exit(), 1)
            self.assertIn("tavelo-edit: TERM is not set", t.text())
            self.assertEqual(t.display("#{alternate_on}"), "0")


class ResizingInTheMiddle(ReliabilityCase):
    def open_change_form(self, t):
        t.wait_for_text("Alpha")
        t.keys("c")
        t.keys("Enter")
        t.wait_for_text("THE OPERATION")
        t.keys("Tab", "End")
        t.type("X")

    def test_shrinking_below_80x25_in_a_form_and_growing_back_goes_on_where_it_was(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl") as t:
            self.open_change_form(t)
            t.resize(70, 20)
            t.wait_for_text("needs a terminal of 80x25; this one is 70x20")
            t.type("ignored")
            t.keys("Escape")  # only the command prompt takes Esc while too small
            t.resize(80, 25)
            t.wait_for_text("THE OPERATION")
            self.assertIn("\u25baAlphaX ", t.text())
            t.type("Y")
            t.keys("F10")
            t.wait_for_text("AlphaXY")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertIn(b"A,P,AlphaXY,C,", self.read("menu.tbl"))

    def test_many_quick_resizes_keep_the_form_and_its_text(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl") as t:
            self.open_change_form(t)
            for i in range(30):
                t.tmux("resize-window", "-t", "S", "-x", str(60 + (i * 7) % 60),
                       "-y", str(15 + (i * 5) % 20))
            t.resize(80, 25)
            t.wait_for_text("THE OPERATION")
            self.assertIn("\u25baAlphaX ", t.text())
            t.keys("F10")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertIn(b"A,P,AlphaX,C,", self.read("menu.tbl"))

    def test_a_small_terminal_at_the_command_prompt_still_takes_esc(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl", width=60, height=20) as t:
            t.wait_for_text("needs a terminal")
            t.keys("q")  # ignored: the user cannot see what Q would do
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), START)


class FasterThanTheScreen(ReliabilityCase):
    def test_a_pasted_burst_of_500_characters_into_the_parameters(self):
        self.write("menu.tbl", START)
        burst = "".join(chr(ord("a") + i % 26) for i in range(500))
        with self.editor("menu.tbl", record=True) as t:
            t.wait_for_text("Alpha")
            t.keys("c")
            t.keys("Enter")
            t.wait_for_text("THE OPERATION")
            for _ in range(5):
                t.keys("Tab")
            t.tmux("send-keys", "-t", "S", "-l", burst)
            t.wait_for(lambda: t.stream().count(b"\x07") >= 440, timeout=60,
                       what="a tone for each character past the field")
            t.keys("F10")
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertIn(b"A,P,Alpha,C,\\A,A.EXE," + burst[:60].encode() + b"\r\n", self.read("menu.tbl"))


    def send_invalid_bytes(self, t, count):
        """count bytes that are not UTF-8 (Latin-1 text, 0x80, 0xFF), straight to the editor;
        each lead byte is followed by 0xFF, so that no sequence is left open for the next key."""
        pattern = ["e9", "ff", "80", "ff", "e4", "ff", "fc", "ff"]
        for start in range(0, count, 500):
            t.tmux("send-keys", "-t", "S", "-H",
                   *[pattern[i % len(pattern)] for i in range(start, min(count, start + 500))])

    def test_ten_thousand_bytes_that_do_not_decode_end_nothing_and_lose_nothing(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl", record=True) as t:
            t.wait_for_text("Alpha")
            t.keys("d", "Enter")  # Alpha deleted
            t.wait_for(lambda: "Alpha" not in t.text(), what="Alpha gone")
            # tmux hands such bytes on slowly (about 2 ms each): room for them to arrive.
            self.send_invalid_bytes(t, 10000)  # at the prompt
            t.keys("c", "Enter")
            t.wait_for_text("THE OPERATION", timeout=120)
            t.keys("Tab", "Z")
            self.send_invalid_bytes(t, 10000)  # in the form
            t.keys("F10")
            t.wait_for_text("Zeta", timeout=120)
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0, "the run went on to Q")
        self.assertEqual(self.read("menu.tbl"), b"15,0,0,Work menu\r\nB, ,Zeta,C,\\B,B.EXE,-b\r\n")


class ATerminalThatDoesNotRead(ReliabilityCase):
    def test_sigterm_ends_the_run_within_a_second_while_the_output_blocks(self):
        import pty
        self.write("menu.tbl", START)
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(self.dir)
            os.execvpe(TAVELO_EDIT, [TAVELO_EDIT, "menu.tbl"],
                       {**os.environ, "TERM": "xterm-256color", "LANG": "C.UTF-8",
                        "LC_ALL": "C.UTF-8", "ASAN_OPTIONS": "detect_leaks=0"})
        try:
            fcntl_module = __import__("fcntl")
            import struct
            import termios
            fcntl_module.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            # Nothing is read from the terminal: the help screen, drawn and taken away again and
            # again, fills what it can hold until the editor's writes block.
            def blocked_in_write():
                with open(f"/proc/{pid}/syscall") as f:
                    return f.read().split()[0] == "1"
            deadline = time.monotonic() + 60
            while not blocked_in_write() and time.monotonic() < deadline:
                os.write(master, b"\x1bOP")  # F1, and any key goes back
                time.sleep(0.005)
            self.assertTrue(blocked_in_write(), "the editor's output never blocked")
            signalled = time.monotonic()
            os.kill(pid, signal.SIGTERM)
            while time.monotonic() - signalled < 5:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done == pid:
                    break
                time.sleep(0.01)
            took = time.monotonic() - signalled
            self.assertEqual(done, pid, "the editor did not end")
            self.assertLess(took, 1.0)
            self.assertEqual(os.waitstatus_to_exitcode(status), 128 + signal.SIGTERM)
        finally:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            os.close(master)
        self.assertEqual(self.read("menu.tbl"), START)


class EndedFromOutside(ReliabilityCase):
    def test_a_signal_in_the_picker_restores_the_terminal_and_writes_nothing(self):
        for sig in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(signal=sig.name):
                self.write("menu.tbl", START)
                with self.editor("menu.tbl") as t:
                    t.wait_for_text("Alpha")
                    t.keys("d")
                    t.wait_for_text("Pick an operation to DELETE")
                    os.kill(t.program_pid(), sig)
                    self.assertEqual(t.wait_exit(), 128 + sig)
                    self.assert_terminal_restored(t)
                self.assertEqual(self.read("menu.tbl"), START)

    def test_a_hangup_of_the_terminal_itself_ends_the_run_without_writing(self):
        self.write("menu.tbl", START)
        # LeakSanitizer's check at exit stops the process with ptrace, and on a loaded machine
        # it can hang there after the hang-up (seen: running, traced, for over 10 s); without
        # it, 36 runs beside a full make test all ended at once. Leaks are checked elsewhere.
        with self.editor("menu.tbl", env={"ASAN_OPTIONS": "detect_leaks=0"}) as t:
            t.wait_for_text("Alpha")
            t.keys("t")
            pid = t.program_pid()
            t.tmux("kill-pane", "-t", "S")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and os.path.exists(f"/proc/{pid}"):
                time.sleep(0.05)
            self.assertFalse(os.path.exists(f"/proc/{pid}"), "the editor went on without a terminal")
        self.assertEqual(self.read("menu.tbl"), START)


class TableFilesFromAnywhere(ReliabilityCase):
    def start_and_look(self, name, expect_text, record=True):
        t = self.editor(name, record=record)
        self.addCleanup(t.close)
        t.wait_for_text("(Q)uit", timeout=60)
        self.assertIn(expect_text, t.text())
        if not record:
            return t
        stream = t.settled_stream()
        strays = sorted({b for b in stream if b < 0x20 and b not in LIBRARY_CONTROLS})
        self.assertEqual(strays, [], "control bytes from the file reached the terminal")
        return t

    def quit_without_saving(self, t):
        t.keys("Escape")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_file_of_random_bytes(self):
        rng = random.Random(7)
        data = bytes(rng.randrange(256) for _ in range(4000))
        data = b"15,0,0,Random\r\nR,P," + bytes(range(256)).replace(b"\r", b"").replace(b"\n", b"").replace(b",", b"") + b",,,,\r\n" + data
        self.write("menu.tbl", data)
        t = self.start_and_look("menu.tbl", "Random")
        self.quit_without_saving(t)
        self.assertEqual(self.read("menu.tbl"), data)

    def test_a_file_of_nul_bytes(self):
        self.write("menu.tbl", b"\0" * 5000)
        t = self.start_and_look("menu.tbl", "TAVELO")
        self.assertIn("Ope\u2551ation\u2551:", t.text(), "an empty table")
        self.quit_without_saving(t)

    def test_bytes_26_and_27_show_as_glyphs(self):
        self.write("menu.tbl", b"15,0,0,Ctrl\r\nE,P,\x1b[2J\x1b]2;pwned\x1a end,,,,\r\n\x1a\r\nZ,P,hidden,,,,\r\n")
        t = self.start_and_look("menu.tbl", "\u2190[2J\u2190]2;pwned\u2192 end")
        self.assertNotIn("hidden", t.text())
        self.assertNotEqual(t.display("#{pane_title}"), "pwned")
        self.quit_without_saving(t)

    def test_one_line_of_100_megabytes(self):
        path = self.path("menu.tbl")
        with open(path, "wb") as f:
            f.write(b"15,1,1,Huge\r\nH,P,")
            chunk = b"x" * (1 << 20)
            for _ in range(100):
                f.write(chunk)
            f.write(b",,,,\r\nS,P,second,,,,\r\n")
        t = self.start_and_look("menu.tbl", "second", record=False)
        self.assertIn("\u2502" + "x" * 40 + " \u2551", t.text())
        with open(f"/proc/{t.program_pid()}/status") as f:
            peak = [line for line in f if line.startswith("VmHWM")][0]
        peak_kb = int(peak.split()[1])
        self.assertLess(peak_kb, 90 * 1024, "the long line was held in memory")
        self.quit_without_saving(t)

    def assert_q_fails_and_keeps_running(self, t, reason):
        t.keys("q")
        t.wait_for_text("Not saved:")
        self.assertIn(reason, t.text())
        self.assertIn("(Q)uit", t.text())
        t.keys("Escape")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_table_path_that_is_a_directory(self):
        os.mkdir(self.path("tables"))
        t = self.start_and_look("tables", "TAVELO")
        self.assert_q_fails_and_keeps_running(t, "is a directory")

    def test_a_table_path_in_a_missing_directory(self):
        t = self.start_and_look("missing/menu.tbl", "Word Processing")
        self.assert_q_fails_and_keeps_running(t, "No such file or directory")
        self.assertFalse(os.path.exists(self.path("missing")))

    def test_a_dangling_symbolic_link(self):
        os.symlink("nowhere/menu.tbl", self.path("link.tbl"))
        t = self.start_and_look("link.tbl", "Word Processing")
        self.assert_q_fails_and_keeps_running(t, "cannot create a file in")
        self.assertTrue(os.path.islink(self.path("link.tbl")))


class DiskFull(ReliabilityCase):
    def test_the_first_q_fails_and_the_second_writes_once_the_limit_is_lifted(self):
        self.write("menu.tbl", START)
        with Terminal(["prlimit", "--fsize=20:unlimited", TAVELO_EDIT, "menu.tbl"], cwd=self.dir) as t:
            t.wait_for_text("Alpha")
            t.keys("t")
            t.keys("Home")
            t.type("Full")
            t.keys("Enter")
            t.wait_for_text("FOREGROUND COLORS")
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            t.keys("q")
            t.wait_for_text("Not saved: cannot write")
            self.assertIn("File too large", t.text())
            self.assertEqual(self.read("menu.tbl"), START)
            self.assertEqual(os.listdir(self.dir), ["menu.tbl"])
            subprocess.run(["prlimit", "--pid", str(t.program_pid()), "--fsize=unlimited"],
                           check=True)
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"),
                         START.replace(b"Work menu", b"Full menu"))
        self.assertEqual(os.listdir(self.dir), ["menu.tbl"])


class UnderValgrind(ReliabilityCase):
    def test_a_whole_session_has_no_memory_error(self):
        self.assertTrue(os.path.exists(RELEASE_EDITOR), "make test builds build/tavelo-edit first")
        self.write("menu.tbl", START)
        argv = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
                "--errors-for-leak-kinds=definite", RELEASE_EDITOR, "menu.tbl"]
        with Terminal(argv, cwd=self.dir) as t:
            t.wait_for_text("Alpha", timeout=60)
            for keys in [["a"], ["Enter"], ["b"]]:
                t.keys(*keys)
            t.wait_for_text("THE OPERATION", timeout=30)
            t.type("v")
            t.keys("Tab")
            t.type("Valgrind")
            t.keys("F10")
            t.wait_for_text("Valgrind", timeout=30)
            t.keys("c")
            t.keys("Enter")
            t.wait_for_text("THE OPERATION", timeout=30)
            t.keys("Escape")
            t.wait_for_text("(Q)uit", timeout=30)
            t.keys("d")
            t.type("b")
            t.keys("t")
            t.keys("Enter")
            t.wait_for_text("FOREGROUND COLORS", timeout=30)
            t.keys("Escape")
            t.wait_for_text("(Q)uit", timeout=30)
            t.keys("q")
            self.assertEqual(t.wait_exit(timeout=60), 0, t.text())
        self.assertIn(b"V,P,Valgrind,C,,,\r\n", self.read("menu.tbl"))
        self.assertNotIn(b"Beta", self.read("menu.tbl"))


if __name__ == "__main__":
    unittest.main()
