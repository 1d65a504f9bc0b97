"""Trying a row in the real DOSBox, headless: X and F9 in the editor, --try from scripts. The DOS
programs are written here as bytes."""
import os
import signal
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase

MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
ENDS_WITH_3 = bytes([0xB8, 0x03, 0x4C, 0xCD, 0x21])        # mov ax,4C03h; int 21h
NEVER_ENDS = bytes([0xEB, 0xFE])                             # jmp $


def program_that_writes_where_it_runs():
    """A .COM that writes OUT.TXT in its current folder: the folder, |, its command tail."""
    code, fixups, labels = bytearray(), [], {}

    def emit(*values):
        code.extend(values)

    def address(label):  # a 16-bit address of a label, filled in below
        fixups.append((len(code), label))
        code.extend(b"\0\0")
    emit(0xB4, 0x47, 0x30, 0xD2, 0xBE); address("folder"); emit(0xCD, 0x21)  # get the folder
    emit(0xB4, 0x3C, 0x31, 0xC9, 0xBA); address("name"); emit(0xCD, 0x21)    # create OUT.TXT
    emit(0x89, 0xC3)                                                          # bx = handle
    emit(0xBF); address("folder"); emit(0x31, 0xC9)                           # di, cx = 0
    labels["count"] = len(code)
    emit(0x80, 0x3D, 0x00, 0x74, 0x04, 0x47, 0x41, 0xEB, 0xF7)               # strlen
    emit(0xB4, 0x40, 0xBA); address("folder"); emit(0xCD, 0x21)              # write the folder
    emit(0xB4, 0x40, 0xB9, 0x01, 0x00, 0xBA); address("bar"); emit(0xCD, 0x21)
    emit(0x8A, 0x0E, 0x80, 0x00, 0x30, 0xED, 0xBA, 0x81, 0x00, 0xB4, 0x40, 0xCD, 0x21)  # the tail
    emit(0xB4, 0x3E, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21)               # close, end
    labels["name"] = len(code)
    code.extend(b"OUT.TXT\0")
    labels["bar"] = len(code)
    code.extend(b"|")
    labels["folder"] = len(code)
    code.extend(b"\0" * 65)
    for at, label in fixups:
        code[at:at + 2] = (0x100 + labels[label]).to_bytes(2, "little")
    return bytes(code)


def processes_naming(text):
    """The processes whose command line holds text."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def wait_until(predicate, what, timeout=60):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def run(*args, cwd, env=None):
    return subprocess.run([TAVELO_EDIT, *args], cwd=cwd, capture_output=True, timeout=120,
                          stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})})


class TryCase(TableFileCase):
    def setUp(self):
        super().setUp()
        os.makedirs(self.path("dos/WORK/SUB"))
        self.write("dos/WORK/SUB/WHERE.COM", program_that_writes_where_it_runs())
        self.write("dos/WORK/EL3.COM", ENDS_WITH_3)
        self.write("dos/WORK/LOOP.COM", NEVER_ENDS)
        self.write("dos/WORK/GO.BAT", b"@ECHO OFF\r\nECHO from the batch> BAT.TXT\r\n")
        self.write("menu.tbl", b"15,1,1,Try\r\n"
                               b"W, ,Where,C,\\WORK\\SUB,WHERE.COM,one two\r\n"
                               b"E, ,Three,C,\\WORK,EL3.COM,\r\n"
                               b"L, ,Loop,C,\\WORK,LOOP.COM,\r\n"
                               b"B,P,Batch,C,\\WORK,GO,\r\n"
                               b"Q, ,Ask,C,\\WORK\\SUB,WHERE.COM,?File_name\r\n"
                               b"M, ,Missing,C,\\WORK,NONE.EXE,\r\n")
        # Every try's own files go to this folder, to see that none is left.
        self.scratch = tempfile.mkdtemp(prefix="tavelo-try-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.env = {"TMPDIR": self.scratch}

    def out_txt(self):
        with open(self.path("dos/WORK/SUB/OUT.TXT"), "rb") as f:
            return f.read()

    def assert_nothing_left(self):
        self.assertEqual(os.listdir(self.scratch), [], "no file of the try is left")


class TryFromScripts(TryCase):
    def test_the_rows_folder_and_parameters_reach_the_program(self):
        done = run("--drive", "C=dos", "--try", "W", "--try", "#2", "menu.tbl", cwd=self.dir,
                   env=self.env)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(lines[0], r"^W: WHERE\.COM ended with errorlevel 0 after \d+\.\d s$")
        self.assertRegex(lines[1], r"^E: EL3\.COM ended with errorlevel 3 after \d+\.\d s$")
        self.assertEqual(len(lines), 2, "nothing else on standard output")
        self.assertEqual(self.out_txt(), b"WORK\\SUB| one two")
        self.assert_nothing_left()

    def test_try_all_with_a_failing_row_a_time_limit_and_an_answer(self):
        done = run("--drive", "C=dos", "--try", "all", "--try-time", "3", "--answer", "x.doc",
                   "menu.tbl", cwd=self.dir, env=self.env)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(lines), 6, lines)
        self.assertIn("L: LOOP.COM stopped after 3.0 s", lines[2])
        self.assertRegex(lines[3], r"^B: GO ended with errorlevel 0 after .*; its pause was not "
                                   r"waited for \(headless\)$")
        self.assertTrue(lines[4].startswith("Q: WHERE.COM ended with errorlevel 0"))
        self.assertEqual(self.out_txt(), b"WORK\\SUB| x.doc", "the answer is the parameter line")
        self.assertEqual(lines[5], "M: C:\\WORK\\NONE.EXE not found (C: is dos)")
        with open(self.path("dos/WORK/BAT.TXT"), "rb") as f:
            self.assertEqual(f.read().strip(), b"from the batch")
        self.assert_nothing_left()
        unanswered = run("--drive", "C=dos", "--try", "Q", "menu.tbl", cwd=self.dir, env=self.env)
        self.assertEqual(unanswered.returncode, 1)
        self.assertIn(b"Q: asks File_name: --answer TEXT gives it the answer", unanswered.stdout)

    def test_without_drives_or_dosbox_it_says_why(self):
        done = run("--try", "E", "menu.tbl", cwd=self.dir, env=self.env)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"E: needs to know where drive C: is: --drive or --dosbox", done.stdout)
        bare = self.path("bin")
        os.mkdir(bare)
        done = run("--drive", "C=dos", "--try", "E", "menu.tbl", cwd=self.dir,
                   env={**self.env, "PATH": bare})
        self.assertIn(b"E: DOSBox is not installed (Debian package dosbox)", done.stdout)
        wrong = run("--try-time", "3", "menu.tbl", cwd=self.dir)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn(b"--try-time needs --try", wrong.stderr)

    def test_a_signal_stops_dosbox_and_a_kill_leaves_nothing_for_long(self):
        for signal_number, status in ((signal.SIGTERM, 128 + signal.SIGTERM),
                                      (signal.SIGKILL, -signal.SIGKILL)):
            with self.subTest(signal=signal_number):
                editor = subprocess.Popen([TAVELO_EDIT, "--drive", "C=dos", "--try", "L",
                                           "menu.tbl"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          env={**os.environ, **self.env})
                wait_until(lambda: processes_naming(self.scratch), "DOSBox started")
                editor.send_signal(signal_number)
                editor.communicate(timeout=60)
                self.assertEqual(editor.returncode, status)
                wait_until(lambda: not processes_naming(self.scratch), "DOSBox ended with it")
        # What the killed one left goes with the next try.
        self.assertEqual(run("--drive", "C=dos", "--try", "E", "menu.tbl", cwd=self.dir,
                             env=self.env).returncode, 0)
        self.assert_nothing_left()

    def test_a_row_inside_the_tables_image_runs_from_a_copy(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        table = b"15,1,1,Img\r\nE, ,Three,A,\\,EL3.COM,\r\n"
        for command, data in ((["mcopy", "-i", image, "-", "::TAVELO.TBL"], table),
                              (["mcopy", "-i", image, "-", "::EL3.COM"], ENDS_WITH_3)):
            subprocess.run(command, input=data, env=MTOOLS, check=True)
        with open(image, "rb") as f:
            before = f.read()
        done = run("--image", "fd.img", "--try", "E", cwd=self.dir, env=self.env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(b"E: EL3.COM ended with errorlevel 3", done.stdout)
        with open(image, "rb") as f:
            self.assertEqual(f.read(), before, "the table's image did not change")
        self.assert_nothing_left()


def ends_with(t, words):
    t.wait_for(lambda: words in t.text(), timeout=60, what=repr(words))


class TryInTheEditor(TryCase):
    @staticmethod
    def pick(t, command, letter):
        t.keys(command)
        t.wait_for_text("Pick an operation to TRY")
        t.keys(letter)

    def test_x_runs_the_row_and_esc_stops_one_that_never_ends(self):
        with self.editor("--drive", "C=dos", "menu.tbl", env=self.env) as t:
            t.wait_for_text("Where")
            self.pick(t, "x", "e")
            ends_with(t, "E: EL3.COM ended with errorlevel 3")
            self.pick(t, "F9", "l")
            t.wait_for_text("Trying L in DOSBox, headless (there is no display) ... (Esc stops it)")
            t.keys("Escape")
            ends_with(t, "L: LOOP.COM stopped after")
            self.pick(t, "x", "q")
            t.wait_for_text("File_name")
            t.type("a.txt")
            t.keys("Enter")
            ends_with(t, "Q: WHERE.COM ended with errorlevel 0")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.out_txt(), b"WORK\\SUB| a.txt")
        self.assertEqual(processes_naming(self.scratch), [], "no DOSBox of the test is left")
        self.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
