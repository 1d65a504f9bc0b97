"""The editor as a user runs it: the first screen, quitting, saving, a whole editing session."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase, Terminal, cell_colors, pc_to_ansi

BUILT_IN = (b"15,0,0,TAVELO\r\n"
            b"F,P,Database,,\\ZDB,ZDB.EXE,\r\n"
            b"C, ,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
            b"T, ,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
            b"D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n")

FIRST_SCREEN = [
    "                                  ┌────────┐",
    "                                  │ TAVELO │",
    "                                  └────────┘",
    "", "", "", "", "",
    "                             ╔═══════════════════╗",
    "                             ║   Operations:     ║",
    "                             ╟───┬───────────────╢",
    "                             ║ F │Database       ║",
    "                             ║ C │Spreadsheet    ║",
    "                             ║ T │Word Processing║",
    "                             ║ D │DOS COMMAND    ║",
    "                             ╚═══╧═══════════════╝",
    "",
    "        (A)dd (C)hange (D)elete   (T)itle/colors   (Q)uit  (A,C,D,T,Q)  ► ◄",
]


class EditorCase(TableFileCase):
    def trimmed(self, t):
        return [line.rstrip() for line in t.lines()]


class FirstScreen(EditorCase):
    def test_the_built_in_table_in_its_glyphs_and_colors(self):
        with self.editor("menu.tbl") as t:
            t.wait_for_text("(Q)uit")
            self.assertEqual(self.trimmed(t)[:18], FIRST_SCREEN)
            self.assertEqual(t.cursor(), (18, 74, True))
            rows = cell_colors(t.styled())
            for row, column in [(0, 34), (11, 31), (11, 35), (17, 10), (24, 5)]:
                _, fg, bg, _ = rows[row][column]
                self.assertEqual((fg, bg), (15, 0), (row, column))
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_table_in_yellow_on_blue_highlights_in_blue_on_brown(self):
        self.write("menu.tbl", b"14,1,1,Blue menu\r\nA,P,Alpha,,,A.EXE,\r\nB, ,Beta,,,B.EXE,\r\n")
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Blue menu")
            rows = cell_colors(t.styled())
            _, fg, bg, _ = rows[12][36]
            self.assertEqual((fg, bg), (pc_to_ansi(14), pc_to_ansi(1)))
            t.keys("c")
            t.wait_for_text("Pick an operation to CHANGE")
            rows = cell_colors(t.styled())
            line = rows[12]
            highlighted = [(fg, bg) for ch, fg, bg, _ in line[35:38] + line[39:44]]
            self.assertEqual(set(highlighted), {(pc_to_ansi(1), pc_to_ansi(6))})
            self.assertFalse(t.cursor()[2], "no cursor in the picker")
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)


class Quitting(EditorCase):
    def test_esc_at_the_first_prompt_leaves_the_file_and_the_closing_screen(self):
        path = self.write("menu.tbl", b"15,0,0,Kept\r\nK,P,Keep me,,,K.EXE,\r\n")
        os.utime(path, (1000000000, 1000000000))
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Keep me")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.settle()
            self.assertEqual(self.read("menu.tbl"), b"15,0,0,Kept\r\nK,P,Keep me,,,K.EXE,\r\n")
            self.assertEqual(os.stat(path).st_mtime, 1000000000)
            self.assertEqual(t.display("#{alternate_on}"), "0")
            self.assertIn("Released under the MIT License", t.text())
            self.assertTrue(t.cursor()[2])

    def test_a_new_table_is_made_here_and_one_beside_the_program_is_used_when_it_exists(self):
        program_dir = self.path("bin")
        os.mkdir(program_dir)
        program = os.path.join(program_dir, "tavelo-edit")
        shutil.copy(TAVELO_EDIT, program)
        work = self.path("work")
        os.mkdir(work)
        with Terminal([program], cwd=work) as t:
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(os.listdir(program_dir), ["tavelo-edit"])
        with open(os.path.join(work, "tavelo.tbl"), "rb") as f:
            self.assertEqual(f.read(), BUILT_IN)
        os.rename(os.path.join(work, "tavelo.tbl"), os.path.join(program_dir, "tavelo.tbl"))
        with Terminal([program], cwd=work) as t:
            t.wait_for_text("(Q)uit")
            t.keys("d", "Enter", "q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(os.listdir(work), [])
        with open(os.path.join(program_dir, "tavelo.tbl"), "rb") as f:
            self.assertEqual(f.read().count(b"\r\n"), 4)

    def test_q_uses_the_table_in_the_current_directory_first(self):
        self.write("tavelo.tbl", b"15,0,0,Here\r\nH,P,Here,,,H.EXE,\r\n")
        with self.editor() as t:
            t.wait_for_text("Here")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("tavelo.tbl"), b"15,0,0,Here\r\nH,P,Here,,,H.EXE,\r\n")

    def test_a_save_that_fails_keeps_the_editor_and_the_old_file(self):
        old = b"15,0,0,Old\r\nO,P,Old row,,,O.EXE,\r\n"
        self.write("menu.tbl", old)
        with Terminal(["prlimit", "--fsize=10", TAVELO_EDIT, "menu.tbl"], cwd=self.dir,
                      record=True) as t:
            t.wait_for_text("Old row")
            t.keys("d")  # refused: one operation
            t.keys("t")
            t.keys("N")
            t.keys("Enter")
            t.wait_for_text("FOREGROUND COLORS")
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            bells = t.settled_stream().count(b"\x07")
            t.keys("q")
            t.wait_for_text("Not saved: cannot write")
            self.assertIn("File too large", t.text())
            self.assertIn("(Q)uit", t.text())
            self.assertGreater(t.settled_stream().count(b"\x07"), bells, "the tone sounds")
            self.assertEqual(self.read("menu.tbl"), old)
            self.assertEqual([n for n in os.listdir(self.dir)], ["menu.tbl"])
            t.keys("Escape")
            t.wait_for_text("Discard the changes? (Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), old)


class CommandLine(EditorCase):
    def run_plain(self, *args):
        return subprocess.run([TAVELO_EDIT, *args], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=30)

    def test_not_a_terminal(self):
        result = self.run_plain("menu.tbl")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn("must be a terminal", result.stderr)

    def test_help_version_and_usage_errors(self):
        for option in ["--help", "-h"]:
            help_result = self.run_plain(option)
            self.assertEqual(help_result.returncode, 0)
            self.assertIn("Usage: tavelo-edit [OPTION]... [TABLE-FILE]", help_result.stdout)
            self.assertEqual(help_result.stderr, "")
        for option in ["--version", "-V"]:
            version = self.run_plain(option)
            self.assertEqual(version.returncode, 0)
            self.assertRegex(version.stdout, r"^tavelo-edit \d+\.\d+\.\d+\n$")
        for words, problem in [(["-x"], "invalid option -- 'x'"),
                               (["--frobnicate"], "unrecognized option '--frobnicate'"),
                               (["a.tbl", "b.tbl"], "one table file at most: 'b.tbl' is one too many"),
                               (["--check", "--print"], "--check and --print cannot be used together")]:
            wrong = self.run_plain(*words)
            self.assertEqual(wrong.returncode, 2, words)
            self.assertEqual(wrong.stderr, f"tavelo-edit: {problem}\n"
                             "Try 'tavelo-edit --help' for more information.\n")
            self.assertEqual(wrong.stdout, "")

    def test_an_unknown_or_dumb_terminal_is_refused_in_one_line(self):
        for term, words in [("dumb", "cannot place the cursor"), ("no-such-terminal", "not known")]:
            with self.editor("menu.tbl", term=term) as t:
                self.assertEqual(t.wait_exit(), 1, term)
                self.assertIn(words, t.text())
        self.assertFalse(os.path.exists(self.path("menu.tbl")))

    def test_a_dash_alone_is_a_file_name(self):
        with self.editor("-") as t:
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("-"), BUILT_IN)


class Session(EditorCase):
    START = (b"14,1,1,Office menu\r\n"
             b"W,P,Word processor,C,\\WP,WP.EXE,/n\r\n"
             b"S, ,Spreadsheet,C,\\CALC,CALC.EXE,\r\n"
             b"G, ,Games,D,\\GAMES,MENU.BAT,\r\n")

    def edit(self, t):
        t.wait_for_text("Office menu")
        # Add above the first operation: key B, "Backup", program BACKUP.EXE, no pause.
        t.keys("a")
        t.keys("Enter")
        t.keys("a")
        t.wait_for_text("THE OPERATION")
        t.type("b")
        t.keys("Tab")
        t.type("Backup")
        t.keys("Tab", "Tab", "Tab")
        t.type("BACKUP.EXE")
        t.keys("Tab")
        t.type("/all,/quiet")
        t.keys("Tab")
        t.type("n")
        t.keys("F10")
        t.wait_for_text("Backup")
        # Add below the last one, accepted with Ctrl-A.
        t.keys("a")
        t.keys("End")
        t.keys("Enter")
        t.keys("b")
        t.wait_for_text("THE OPERATION")
        t.type("x")
        t.keys("Tab")
        t.type("Exit to DOS")
        t.keys("Tab")
        t.type(" ")
        t.keys("C-a")
        t.wait_for_text("Exit to DOS")
        # Change the spreadsheet: description in insert mode.
        t.keys("c")
        t.type("s")
        t.wait_for_text("THE OPERATION")
        t.keys("Tab", "IC")
        t.type("My ")
        t.keys("F10")
        t.wait_for_text("My Spreadsheet")
        # Delete the games.
        t.keys("d")
        t.type("g")
        t.wait_for(lambda: "Games" not in t.text(), what="the games deleted")
        # Retitle and recolor: white on blue.
        t.keys("t")
        t.keys("Home")
        t.type("Main")
        t.keys("DC", "DC")
        t.keys("Enter")
        t.wait_for_text("FOREGROUND COLORS")
        t.type("07")
        t.keys("Enter")
        t.wait_for_text("BACKGROUND COLORS")
        t.type("1")
        t.wait_for_text("Main menu")

    def test_a_whole_session_saved_with_q(self):
        self.write("menu.tbl", self.START)
        with self.editor("menu.tbl") as t:
            self.edit(t)
            rows = cell_colors(t.styled())
            _, fg, bg, _ = rows[1][40]
            self.assertEqual((fg, bg), (pc_to_ansi(7), pc_to_ansi(1)))
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"),
                         b"7,1,1,Main menu\r\n"
                         b"B, ,Backup,C,,BACKUP.EXE,/all,/quiet\r\n"
                         b"W,P,Word processor,C,\\WP,WP.EXE,/n\r\n"
                         b"S, ,My Spreadsheet,C,\\CALC,CALC.EXE,\r\n"
                         b"X,P,Exit to DOS, ,,,\r\n")

    def test_the_same_session_ended_with_esc_leaves_the_file(self):
        self.write("menu.tbl", self.START)
        with self.editor("menu.tbl") as t:
            self.edit(t)
            t.keys("Escape")
            t.wait_for_text("Discard the changes? (Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), self.START)


class Signals(EditorCase):
    def test_a_signal_in_a_form_restores_the_terminal_and_writes_nothing(self):
        for sig in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(signal=sig.name):
                self.write("menu.tbl", Session.START)
                with self.editor("menu.tbl") as t:
                    t.wait_for_text("Office menu")
                    t.keys("c")
                    t.keys("Enter")
                    t.wait_for_text("THE OPERATION")
                    t.keys("IC")
                    t.type("changed")
                    os.kill(t.program_pid(), sig)
                    self.assertEqual(t.wait_exit(), 128 + sig)
                    t.settle()
                    self.assertEqual(t.display("#{alternate_on}"), "0")
                    self.assertTrue(t.cursor()[2])
                self.assertEqual(self.read("menu.tbl"), Session.START)


if __name__ == "__main__":
    unittest.main()
