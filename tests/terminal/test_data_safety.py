"""No table lost and none hung on: what Q checks before it replaces a file, what a save keeps,
special files, signals at any moment, messages that keep their reason."""
import os
import re
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase, Terminal

OLD = b"15,0,0,Old menu\r\nO,P,Old one,,,OLD.EXE,\r\nS, ,Old two,,,TWO.EXE,\r\n"
OLD_AFTER_D = b"15,0,0,Old menu\r\nS, ,Old two,,,TWO.EXE,\r\n"
BUILT_IN = (b"15,0,0,TAVELO\r\n"
            b"F,P,Database,,\\ZDB,ZDB.EXE,\r\n"
            b"C, ,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
            b"T, ,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
            b"D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n")
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
# LeakSanitizer cannot run under ptrace.
UNDER_STRACE = {"ASAN_OPTIONS": "detect_leaks=0"}


class SafetyCase(TableFileCase):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o777)  # the second user works here too

    def question(self, t, text):
        t.keys("q")
        t.wait_for_text("replace it? (Y/N/V)")
        self.assertIn(text, t.text())

    def assert_back_at_the_prompt(self, t):
        t.wait_for_text("(A,C,D,T,Q)")
        self.assertNotIn("replace it?", t.text())

    def entries(self):
        return sorted(os.listdir(self.dir))


class UnreadableTables(SafetyCase):
    def test_a_table_the_user_cannot_read_is_kept_after_n_and_replaced_after_y(self):
        path = self.write("menu.tbl", OLD)
        os.chown(path, 65534, 65534)
        os.chmod(path, 0o200)
        with self.editor(*NOBODY[1:], TAVELO_EDIT, "menu.tbl", program=NOBODY[0]) as t:
            t.wait_for_text("menu.tbl read error: Permission denied")
            self.question(t, "menu.tbl could not be read (Permission denied): replace it? (Y/N/V)")
            t.keys("n")
            self.assert_back_at_the_prompt(t)
            self.assertEqual(self.read("menu.tbl"), OLD)
            self.question(t, "could not be read")
            t.keys("Escape")  # Esc answers N
            self.assert_back_at_the_prompt(t)
            self.assertEqual(self.read("menu.tbl"), OLD)
            self.question(t, "could not be read")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), BUILT_IN)

    def test_a_read_that_fails_part_way_asks_before_writing_back_the_part(self):
        path = self.write("menu.tbl", OLD + b"P,P,Second,,,P.EXE,\r\n")
        argv = ["strace", "-o", "/dev/null", "-P", path, "-e", "trace=read",
                "-e", "inject=read:error=EIO:when=2", TAVELO_EDIT, "menu.tbl"]
        with self.editor(*argv[1:], program=argv[0], env=UNDER_STRACE) as t:
            t.wait_for_text("read error: Input/output error")
            self.question(t, "menu.tbl could not be read (Input/output error)")
            t.keys("N")
            self.assert_back_at_the_prompt(t)
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD + b"P,P,Second,,,P.EXE,\r\n")


class ChangedOnDisk(SafetyCase):
    def test_a_file_another_program_changed_is_not_overwritten_without_a_yes(self):
        self.write("menu.tbl", OLD)
        other = b"15,0,0,Theirs\r\nX,P,Their row,,,X.EXE,\r\n"
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Old one")
            self.write("menu.tbl", other)
            self.question(t, "menu.tbl changed since it was read: replace it? (Y/N/V)")
            t.keys("n")
            self.assert_back_at_the_prompt(t)
            self.assertEqual(self.read("menu.tbl"), other)
            self.question(t, "changed since it was read")
            t.keys("Y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD)

    def test_a_table_made_since_the_start_counts_as_changed(self):
        with self.editor("new.tbl") as t:
            t.wait_for_text("(Q)uit")
            self.write("new.tbl", OLD)
            self.question(t, "new.tbl changed since it was read")
            t.keys("n")
            self.assert_back_at_the_prompt(t)
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("new.tbl"), OLD)


class ReadOnlyTables(SafetyCase):
    def test_a_read_only_table_is_replaced_only_after_a_yes_and_stays_read_only(self):
        path = self.write("menu.tbl", OLD)
        os.chmod(path, 0o444)
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Old one")
            self.question(t, "menu.tbl is read-only: replace it? (Y/N/V)")
            t.keys("n")
            self.assert_back_at_the_prompt(t)
            self.assertEqual(self.read("menu.tbl"), OLD)
            t.keys("d", "Enter")
            self.question(t, "is read-only")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o444)


class SpecialFiles(SafetyCase):
    def special_paths(self):
        fifo = self.path("fifo.tbl")
        os.mkfifo(fifo)
        return [fifo, "/dev/zero", "/dev/tty"]

    def test_the_editor_draws_at_once_refuses_to_replace_and_ends_on_sigterm(self):
        for path in self.special_paths():
            with self.subTest(path=path):
                started = time.monotonic()
                with self.editor(path) as t:
                    t.wait_for_text("read error: not a regular file", timeout=5)
                    self.assertLess(time.monotonic() - started, 5.0, "the first screen was late")
                    self.assertIn("Word Processing", t.text(), "the built-in table")
                    t.keys("q")
                    t.wait_for_text("Not saved:")
                    self.assertIn(path + " is not a regular file", t.text())
                    os.kill(t.program_pid(), signal.SIGTERM)
                    self.assertEqual(t.wait_exit(timeout=2), 128 + signal.SIGTERM)

    def timed(self, *argv):
        started = time.monotonic()
        result = subprocess.run([TAVELO_EDIT, *argv], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        return result, time.monotonic() - started

    def test_check_and_print_answer_at_once_with_status_2(self):
        ordinary = self.write("ordinary.tbl", OLD)
        for path in self.special_paths():
            for option in ["--check", "--print"]:
                with self.subTest(path=path, option=option):
                    # Within a second of what the same call takes on an ordinary table, so
                    # that a loaded machine's slow start does not count.
                    _, usual = self.timed(option, ordinary)
                    result, took = self.timed(option, path)
                    self.assertLess(took, usual + 1.0)
                    self.assertEqual(result.returncode, 2)
                    said = result.stderr.decode()
                    self.assertTrue(said.startswith(f"tavelo-edit: cannot read {path}: "), said)
                    self.assertEqual(said.count("\n"), 1)
                    if path != "/dev/tty":  # without a controlling terminal it does not open
                        self.assertTrue(said.endswith(": not a regular file\n"), said)
                    self.assertEqual(result.stdout, b"")

    def test_print_of_a_table_the_user_cannot_read_exits_2(self):
        path = self.write("menu.tbl", OLD)
        os.chmod(path, 0o600)
        result = subprocess.run([*NOBODY, TAVELO_EDIT, "--print", path], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"Permission denied", result.stderr)
        self.assertEqual(result.stdout, b"")


class SignalsAtAnyMoment(SafetyCase):
    def test_sigterm_during_a_slow_save_ends_the_run_and_keeps_the_old_file(self):
        self.write("menu.tbl", OLD)
        trace = self.path("trace")
        delay = 1.5
        argv = ["strace", "-f", "-ttt", "-o", trace, "-e", "trace=fsync,unlink,exit_group",
                "-e", f"inject=fsync:delay_exit={int(delay * 1e6)}:when=1", TAVELO_EDIT,
                "menu.tbl"]
        with self.editor(*argv[1:], program=argv[0], env=UNDER_STRACE) as t:
            t.wait_for_text("Old one")
            editor = int(subprocess.run(["pgrep", "-P", str(t.program_pid())],
                                        capture_output=True, text=True).stdout.split()[0])
            t.keys("d", "Enter")
            t.tmux("send-keys", "-t", "S", "q")
            deadline = time.monotonic() + 10
            while "DELAYED" not in open(trace).read() and time.monotonic() < deadline:
                time.sleep(0.01)
            os.kill(editor, signal.SIGTERM)
            self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        lines = open(trace).read().splitlines()
        fsync = next(line for line in lines if "fsync(" in line and "DELAYED" in line)
        ended = next(line for line in lines if "exit_group(" in line)
        returned = float(fsync.split()[1]) + delay
        # Between the two: the terminal given back, and the changes written (and flushed) to
        # their copy, on a machine that may be busy.
        self.assertLess(float(ended.split()[1]) - returned, 1.0, "\n".join(lines))
        self.assertEqual(self.read("menu.tbl"), OLD)
        # The abandoned save's changes are kept beside it, for the next start.
        self.assertEqual([e for e in self.entries() if e != "trace"], ["menu.tbl", "menu.tbl.save"])
        self.assertEqual(self.read("menu.tbl.save"), OLD_AFTER_D)

    def test_every_ending_signal_gives_the_terminal_back_as_it_was(self):
        modes = self.path("modes")
        for sig in [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                    signal.SIGPIPE, signal.SIGTERM]:
            with self.subTest(signal=sig.name):
                self.write("menu.tbl", OLD)
                script = (f'stty -g > {modes}.before; "$0" "$@"; s=$?; '
                          f'stty -g > {modes}.after; exit $s')
                with self.editor("-c", script, TAVELO_EDIT, "menu.tbl", program="sh") as t:
                    t.wait_for_text("Old one")
                    t.keys("t")
                    editor = int(subprocess.run(["pgrep", "-P", str(t.program_pid())],
                                                capture_output=True, text=True).stdout.split()[0])
                    os.kill(editor, sig)
                    self.assertEqual(t.wait_exit(), 128 + sig)
                    t.settle()
                    self.assertEqual(t.display("#{alternate_on}"), "0")
                    self.assertTrue(t.cursor()[2], "the cursor is visible again")
                with open(modes + ".before") as before, open(modes + ".after") as after:
                    self.assertEqual(after.read(), before.read(), "the terminal modes")
                self.assertEqual(self.read("menu.tbl"), OLD)


class IdentityKept(SafetyCase):
    def save_with_q(self, name, *before):
        with self.editor(name) as t:
            t.wait_for_text("(Q)uit")
            t.keys(*before, "q")
            self.assertEqual(t.wait_exit(), 0)

    def test_owner_group_and_every_hard_link_are_kept(self):
        path = self.write("menu.tbl", OLD)
        os.chown(path, 1000, 1001)
        os.chmod(path, 0o640)
        os.link(path, self.path("other-name.tbl"))
        inode = os.stat(path).st_ino
        self.save_with_q("menu.tbl", "d", "Enter")
        info = os.stat(path)
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (1000, 1001, 0o640))
        self.assertEqual(info.st_ino, inode)
        self.assertEqual(self.read("other-name.tbl"), OLD_AFTER_D)
        self.assertEqual(self.entries(), ["menu.tbl", "other-name.tbl"])

    def test_the_owner_is_kept_on_the_rename_route_too(self):
        path = self.write("menu.tbl", OLD)
        os.chown(path, 1000, 1001)
        self.save_with_q("menu.tbl", "d", "Enter")
        info = os.stat(path)
        self.assertEqual((info.st_uid, info.st_gid), (1000, 1001))
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)

    def test_in_place_where_no_file_can_be_made_or_the_group_cannot_be_given(self):
        # As another user: a directory the user may not write, a table the user may; then a
        # table of the user's own whose group the user is not in.
        locked = self.path("locked")
        os.mkdir(locked, 0o755)
        writable = os.path.join(locked, "menu.tbl")
        with open(writable, "wb") as f:
            f.write(OLD)
        os.chmod(writable, 0o666)
        own = self.write("own.tbl", OLD)
        os.chown(own, 65534, 0)
        for path in [writable, own]:
            with self.subTest(path=path):
                inode = os.stat(path).st_ino
                with self.editor(*NOBODY[1:], TAVELO_EDIT, path, program=NOBODY[0]) as t:
                    t.wait_for_text("Old one")
                    t.keys("d", "Enter", "q")
                    self.assertEqual(t.wait_exit(), 0)
                info = os.stat(path)
                self.assertEqual(info.st_ino, inode, "written in place")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), OLD_AFTER_D)
        self.assertEqual(os.stat(own).st_gid, 0)
        self.assertEqual(sorted(os.listdir(locked)), ["menu.tbl"])

    def test_a_table_whose_name_is_255_bytes_long_saves(self):
        name = "t" * 251 + ".tbl"
        self.write(name, OLD)
        self.save_with_q(name, "d", "Enter")
        self.assertEqual(self.read(name), OLD_AFTER_D)
        self.assertEqual(self.entries(), [name])

    def test_a_large_old_table_is_released_after_the_run_not_during_q(self):
        path = self.path("menu.tbl")
        with open(path, "wb") as f:
            f.write(OLD)
            f.write(b"\r\n" + b"x" * (60 << 20))
        trace = self.path("trace")
        argv = ["strace", "-T", "-o", trace, "-e", "trace=rename", TAVELO_EDIT, "menu.tbl"]
        with self.editor(*argv[1:], program=argv[0], env=UNDER_STRACE) as t:
            t.wait_for_text("Old one")
            t.keys("q")
            t.wait_for_text("you have not seen")  # the long line after the table goes
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        renamed = next(line for line in open(trace) if line.startswith("rename("))
        seconds = float(re.search(r"<([0-9.]+)>", renamed).group(1))
        self.assertLess(seconds, 0.02, renamed)  # about 60 ms while it freed the old blocks
        self.assertEqual(self.read("menu.tbl"), OLD)


class MessagesKeepTheirReason(SafetyCase):
    def test_a_save_failure_under_a_long_directory_shows_the_whole_reason(self):
        directory = "d" * 70
        with self.editor(f"{directory}/menu.tbl") as t:
            t.wait_for_text("(Q)uit")
            t.keys("q")
            t.wait_for_text("Not saved:")
            text = t.text()
            self.assertIn("Not saved: cannot create a file in ", text)
            self.assertIn("...", text)
            self.assertIn(": No such file or directory", text)
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_failed_directory_flush_is_a_save_with_a_note(self):
        self.write("menu.tbl", OLD)
        argv = ["strace", "-o", "/dev/null", "-e", "trace=fsync",
                "-e", "inject=fsync:error=EIO:when=2", TAVELO_EDIT, "menu.tbl"]
        with self.editor(*argv[1:], program=argv[0], env=UNDER_STRACE) as t:
            t.wait_for_text("Old one")
            t.keys("d", "Enter", "q")
            self.assertEqual(t.wait_exit(), 0)
            t.wait_for_text("could not make sure")
            text = t.text()
            self.assertIn("Released under the MIT License", text, "the closing screen")
            self.assertIn("tavelo-edit: saved ", text)
            self.assertIn("Input/output error", text)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)


if __name__ == "__main__":
    unittest.main()


SAVE_PROBE = os.environ.get("SAVE_PROBE", "../../build-test/tests/save_probe")
SAVE_CALLS = ["openat", "read", "pread64", "write", "fsync", "ftruncate", "fchmod", "fchown",
              "close", "rename", "unlink", "linkat", "lseek", "fstat", "newfstatat",
              "flistxattr", "fgetxattr", "fsetxattr"]


class KilledAtEveryStep(SafetyCase):
    """SIGKILL at each system call of a save, on both routes: the table reads back as the old
    or the new one, and what is left beside it is at most the new table under the save's
    temporary name, which the next start names."""

    def printed(self, data):
        path = self.write("shown.tbl", data)
        done = subprocess.run([TAVELO_EDIT, "--print", path], capture_output=True, timeout=60)
        os.unlink(path)
        return done.stdout

    def run_probe(self, *strace_args):
        env = {**os.environ, "ASAN_OPTIONS": "detect_leaks=0"}
        return subprocess.run(["strace", "-f", "-qq", *strace_args, SAVE_PROBE, "menu.tbl"],
                              cwd=self.dir, env=env, capture_output=True, timeout=60)

    def prepare(self, in_place):
        for entry in os.listdir(self.dir):
            os.unlink(self.path(entry))
        self.write("menu.tbl", OLD)
        if in_place:
            os.link(self.path("menu.tbl"), self.path("other.tbl"))

    def test_a_save_killed_at_any_system_call_leaves_the_old_or_the_new_table(self):
        old, new = self.printed(OLD), self.printed(OLD_AFTER_D)
        for in_place in (False, True):
            self.prepare(in_place)
            trace = os.path.join(tempfile.mkdtemp(), "trace")
            self.run_probe("-o", trace, "-e", "trace=" + ",".join(SAVE_CALLS))
            self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D, "the save itself works")
            counts = {}
            for line in open(trace):
                name = line.split("(")[0].split()[-1]
                counts[name] = counts.get(name, 0) + 1
            for name, count in sorted(counts.items()):
                for when in range(1, count + 1):
                    with self.subTest(in_place=in_place, call=name, when=when):
                        self.prepare(in_place)
                        self.run_probe("-o", "/dev/null",
                                       "-e", f"inject={name}:signal=SIGKILL:when={when}")
                        self.assertIn(self.printed(self.read("menu.tbl")), (old, new))
                        left = [e for e in os.listdir(self.dir)
                                if e not in ("menu.tbl", "other.tbl")]
                        self.assertLessEqual(len(left), 1, left)
                        for entry in left:
                            self.assertRegex(entry, r"^\.tavelo-[a-z0-9]{6}$")
                            self.assertEqual(self.read(entry), OLD_AFTER_D)
                        if in_place:
                            self.assertEqual(self.read("other.tbl"), self.read("menu.tbl"))

    def test_the_next_start_names_what_a_stopped_save_left(self):
        self.prepare(False)
        self.run_probe("-o", "/dev/null", "-e", "inject=rename:signal=SIGKILL")
        left = [e for e in os.listdir(self.dir) if e != "menu.tbl"]
        self.assertEqual(len(left), 1, "a save killed before its rename leaves its new table")
        with self.editor("menu.tbl") as t:
            t.wait_for_text(left[0] + " is a table a stopped save left; menu.tbl is as it was")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
