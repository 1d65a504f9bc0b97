"""The command line without the full screen: --check, --print, and installing."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import TAVELO_EDIT, TableFileCase, Terminal

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
SAVED_BY_THE_EDITOR = (b"15,0,0,TAVELO\r\n"
                       b"F,P,Database,,\\ZDB,ZDB.EXE,\r\n"
                       b"C, ,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
                       b"T, ,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
                       b"D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n")


class CliCase(TableFileCase):
    def run_editor(self, *args):
        return subprocess.run([TAVELO_EDIT, *args], capture_output=True, cwd=self.dir,
                              stdin=subprocess.DEVNULL, timeout=60)


class Check(CliCase):
    CASES = [
        ("a table the editor saved", SAVED_BY_THE_EDITOR, 0, []),
        ("colors out of range", b"31,9,9,T\r\nA,P,a,,,,\r\n", 1,
         ["1: foreground 31 is not 0 to 15: it becomes 15",
          "1: background 9 is not 0 to 7: it becomes 1",
          "1: the editor would write this line as: 15,1,1,T"]),
        ("equal colors", b"7,7,7,T\r\nA,P,a,,,,\r\n", 1,
         ["1: foreground and background are both 7: the foreground becomes 8",
          "1: the editor would write this line as: 8,7,7,T"]),
        ("a field cut to its width", b"15,0,0,T\r\nA,P," + b"d" * 45 + b",,,,\r\n", 1,
         ["2: the description is cut to 40 characters (it has 45)",
          "2: the editor would write this line as: A,P," + "d" * 40 + ",,,,"]),
        ("a title the menu shortens", b"15,0,0," + b"t" * 78 + b"\r\n", 1,
         ["1: the menu shows only the first 75 characters of the title, and a save keeps only those"]),
        ("an empty line with lines after it", b"15,0,0,T\r\nA,P,a,,,,\r\n\r\nB,P,b,,,,\r\nC,P,c,,,,\r\n", 1,
         ["3: an empty line ends the table: 2 lines from here on not read"]),
        ("a control character ends the table", b"15,0,0,T\r\nA,P,a,,,,\r\n\x1aB,P,b,,,,\r\n", 1,
         ["3: a control character (code 26) at the start of the line ends the table: 1 line from here on not read"]),
        ("rows past the 20th", b"15,0,0,T\r\n" + b"".join(
            bytes([65 + i]) + b",P,r,,,,\r\n" for i in range(22)), 1,
         ["22: rows after the 20th are not read: 2 lines more"]),
        ("two operations with one letter", b"15,0,0,T\r\nA,P,a,,,,\r\na,P,b,,,,\r\n", 1,
         ["3: command letter a is also on line 2: this one cannot be typed in the picker"]),
        ("a blank command letter", b"15,0,0,T\r\n ,P,a,,,,\r\n", 1,
         ["2: the command letter is a blank: it cannot be typed in the picker"]),
        ("an unusual pause flag", b"15,0,0,T\r\nA,Q,a,,,,\r\n", 1,
         ["2: pause flag Q is neither P nor a blank"]),
        ("lines the writer changes", b"15,0,0,T\nA,PQ,a,,,PGM.EXE,\r\n", 1,
         ["1: the editor would end this line with CR LF",
          "2: only the first character of the pause field is kept",
          "2: the editor would write this line as: A,P,a,,,PGM.EXE,"]),
        ("a short line", b"15,0,0,T\r\nX,P,Desc\r\n", 1,
         ["2: the line has 3 of the 7 fields: the others are empty",
          "2: the editor would write this line as: X,P,,,,,"]),
        ("the DOS end-of-file mark after the last line", SAVED_BY_THE_EDITOR + b"\x1a", 0, []),
        ("the mark in place of the last line's end", SAVED_BY_THE_EDITOR[:-2] + b"\x1a", 0, []),
        ("an empty file", b"", 1,
         ["1: the file is empty: the editor shows the built-in title and no operations"]),
    ]

    def test_findings_for_each_kind_of_table(self):
        for name, data, status, findings in self.CASES:
            with self.subTest(name):
                self.write("menu.tbl", data)
                result = self.run_editor("--check", "menu.tbl")
                self.assertEqual(result.returncode, status, result.stdout.decode())
                got = result.stdout.decode().splitlines()
                self.assertEqual(got, ["menu.tbl:" + f for f in findings])

    def test_a_file_that_cannot_be_read(self):
        for target in ["absent.tbl", "."]:
            result = self.run_editor("--check", target)
            self.assertEqual(result.returncode, 2, target)
            self.assertIn(b"cannot read", result.stderr)

    def test_without_a_file_the_editors_lookup_is_used(self):
        self.write("tavelo.tbl", b"15,0,0,T\r\n ,P,a,,,,\r\n")
        result = self.run_editor("--check")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith(b"tavelo.tbl:2: "), result.stdout)


class Print(CliCase):
    def test_the_built_in_table_printed_plain_matches_the_first_screen(self):
        self.write("menu.tbl", SAVED_BY_THE_EDITOR)
        printed = self.run_editor("--print", "menu.tbl")
        self.assertEqual(printed.returncode, 0)
        lines = printed.stdout.decode("utf-8").split("\n")
        self.assertNotIn("\x1b", printed.stdout.decode())
        with Terminal([TAVELO_EDIT, "menu.tbl"], cwd=self.dir) as t:
            t.wait_for_text("(Q)uit")
            screen = [line.rstrip() for line in t.lines()]
            t.keys("Escape")
        self.assertEqual(lines[:16], screen[:16])
        self.assertEqual(lines[16:], [""])

    def test_printed_to_a_terminal_it_has_its_colors(self):
        self.write("menu.tbl", b"14,1,1,Colors\r\nA,P,a,,,,\r\n")
        with Terminal(["sh", "-c", f"{TAVELO_EDIT} --print menu.tbl; sleep 30"], cwd=self.dir) as t:
            t.wait_for_text("Colors")
            styled = t.styled()
            self.assertIn("\x1b[93m", styled.replace("\x1b[93;44m", "\x1b[93m"))  # yellow
            self.assertIn("44m", styled)  # on blue

    def test_a_file_that_cannot_be_read(self):
        result = self.run_editor("--print", "absent.tbl")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")


class WriteErrors(CliCase):
    def test_an_answer_that_cannot_be_written_is_an_error(self):
        self.write("menu.tbl", b"15,0,0,T\r\nA,P,a,,,,\r\nA,P,b,,,,\r\n")
        for args in (["--print", "menu.tbl"], ["--check", "menu.tbl"], ["--help"],
                     ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                done = subprocess.run([TAVELO_EDIT, *args], stdout=full, stderr=subprocess.PIPE,
                                      cwd=self.dir, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.decode().endswith(
                    "tavelo-edit: write error: No space left on device\n"), done.stderr)


COLLECTION = "share/ansible/collections/ansible_collections/tavelo/edit/"


class Install(CliCase):
    INSTALLED = sorted(["bin/tavelo-edit", "share/bash-completion/completions/tavelo-edit",
                        "share/man/man1/tavelo-edit.1.gz"] +
                       [COLLECTION + name for name in ("README.md", "galaxy.yml",
                                                       "meta/runtime.yml",
                                                       "plugins/modules/table.py")])

    def files_under(self, root):
        found = []
        for directory, _, names in os.walk(root):
            found += [os.path.relpath(os.path.join(directory, n), root) for n in names]
        return sorted(found)

    def make(self, *words):
        return subprocess.run(["make", "--no-print-directory", "-C", REPOSITORY, *words],
                              check=True, capture_output=True, timeout=600)

    def test_cmake_install_into_a_prefix_installs_exactly_its_files(self):
        prefix = os.path.join(self.dir, "prefix")
        self.make("all")
        subprocess.run(["cmake", "--install", os.path.join(REPOSITORY, "build"), "--prefix",
                        prefix], check=True, capture_output=True, timeout=120)
        self.assertEqual(self.files_under(prefix), self.INSTALLED)
        program = os.path.join(prefix, "bin/tavelo-edit")
        version = subprocess.run([program, "--version"], capture_output=True, text=True)
        self.assertRegex(version.stdout, r"^tavelo-edit \d")

    def test_make_install_honours_destdir_prefix_bindir_and_mandir_and_uninstall_removes(self):
        root = os.path.join(self.dir, "root")
        for words, expected in [
                (["PREFIX=/opt/tavelo"], [f"opt/tavelo/{f}" for f in self.INSTALLED]),
                (["PREFIX=/opt/tavelo", "BINDIR=/opt/tavelo/sbin", "MANDIR=/usr/share/man"],
                 sorted(["opt/tavelo/sbin/tavelo-edit", "usr/share/man/man1/tavelo-edit.1.gz"] +
                        [f"opt/tavelo/{f}" for f in self.INSTALLED if f.startswith("share/")
                         and "/man/" not in f]))]:
            with self.subTest(words=words):
                self.make(f"DESTDIR={root}", *words, "install")
                self.assertEqual(self.files_under(root), expected)
                page = os.path.join(root, next(f for f in expected if f.endswith(".1.gz")))
                rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                                          text=True, env={**os.environ, "MANWIDTH": "80",
                                                          "MANPAGER": "cat"})
                self.assertEqual(rendered.returncode, 0)
                self.assertEqual(rendered.stderr, "")
                self.make(f"DESTDIR={root}", *words, "uninstall")
                self.assertEqual(self.files_under(root), [])
        self.make("install", f"DESTDIR={root}")  # the defaults again, for the next run
        self.assertEqual(self.files_under(root), [f"usr/local/{f}" for f in self.INSTALLED])


class ManualPage(CliCase):
    PAGE = os.path.join(REPOSITORY, "docs/tavelo-edit.1")

    def test_the_sections_in_the_usual_order(self):
        with open(self.PAGE) as f:
            sections = [line.split(None, 1)[1].strip().strip('"') for line in f
                        if line.startswith(".SH ")]
        self.assertEqual(sections, ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                    "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"])

    def test_groff_finds_nothing_to_warn_about(self):
        result = subprocess.run(["groff", "-man", "-ww", "-z", self.PAGE], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    @unittest.skipUnless(shutil.which("mandoc"), "mandoc is not installed")
    def test_mandoc_lint_is_clean(self):
        result = subprocess.run(["mandoc", "-Tlint", self.PAGE], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_every_key_and_option_of_the_help_is_in_the_page(self):
        with open(self.PAGE) as f:
            page = f.read().replace("\\-", "-")
        for word in ["--check", "--print", "--no-mouse", "--help", "--version", "NO_COLOR",
                     "Ctrl-Z", "F1", "Discard the changes?", "undo", "mouse", "wheel", "Ins"]:
            self.assertIn(word, page)


@unittest.skipUnless(shutil.which("dpkg-deb"), "dpkg-deb is not installed")
class DebianPackage(CliCase):
    def test_make_deb_gives_a_package_with_the_program_and_the_manual_page(self):
        subprocess.run(["make", "--no-print-directory", "-C", REPOSITORY, "deb"], check=True,
                       capture_output=True, timeout=900)
        directory = os.path.join(REPOSITORY, "build-deb")
        packages = [n for n in os.listdir(directory) if n.endswith(".deb")]
        self.assertEqual(len(packages), 1, packages)
        package = os.path.join(directory, packages[0])
        listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True,
                                 check=True).stdout
        for path in ["./usr/bin/tavelo-edit", "./usr/share/man/man1/tavelo-edit.1.gz",
                     "./usr/share/bash-completion/completions/tavelo-edit",
                     "./usr/share/doc/tavelo-edit/copyright",
                     "./usr/share/ansible/collections/ansible_collections/tavelo/edit/plugins/"
                     "modules/table.py"]:
            self.assertIn(path, listing)
        depends = subprocess.run(["dpkg-deb", "-f", package, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("libncursesw6", depends)
        if shutil.which("lintian"):
            result = subprocess.run(["lintian", package], capture_output=True, text=True,
                                    timeout=600)
            errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
            self.assertEqual(errors, [])


class NoColor(CliCase):
    def test_print_to_a_terminal_under_no_color_and_outside_utf_8(self):
        self.write("menu.tbl", SAVED_BY_THE_EDITOR)
        for env, colored, frame in [({}, True, "\u2554"), ({"NO_COLOR": "1"}, False, "\u2554"),
                                    ({"NO_COLOR": ""}, True, "\u2554"),
                                    ({"LC_ALL": "C", "LANG": "C"}, True, "+")]:
            with self.subTest(env=env):
                lang = env.get("LANG", "C.UTF-8")
                command = f"{TAVELO_EDIT} --print menu.tbl; sleep 30"
                with Terminal(["sh", "-c", command], cwd=self.dir, lang=lang, env=env) as t:
                    t.wait_for_text("TAVELO")
                    styled = t.styled()
                    self.assertEqual("\x1b[" in styled, colored, styled[:300])
                    self.assertIn(frame, t.text())
                    if frame == "+":
                        self.assertNotIn("\u2554", t.text())
                        self.assertIn("| F |Database", t.text())

if __name__ == "__main__":
    unittest.main()
