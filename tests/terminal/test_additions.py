"""What the editor adds to the DOS screens: the discard question, undo, help, the mouse, a
highlight that stays visible, and Ctrl-Z."""
import os
import shlex
import signal
import unittest

from harness import TAVELO_EDIT, TableFileCase, Terminal, cell_colors, pc_to_ansi

START = (b"15,0,0,Work menu\r\n"
         b"A,P,Alpha,C,\\A,A.EXE,\r\n"
         b"B, ,Beta,C,\\B,B.EXE,-b\r\n"
         b"G, ,Gamma,,,G.EXE,\r\n")
# Three operations: the operation rows are 12 to 14, the prompt row 17 from column 9.
PROMPT_ROW = 17
MOUSE_MODES = [b"\x1b[?1000h", b"\x1b[?1002h", b"\x1b[?1003h", b"\x1b[?1006h"]


def seen(t):
    """What the user sees: the cells and colors, and the cursor where it is visible."""
    styled, (row, column, visible) = t.settle()
    return styled, (row, column) if visible else None


def sgr_click(row, column, button=0):
    return f"\x1b[<{button};{column};{row}M"


class AdditionsCase(TableFileCase):
    def start(self, *args, **kw):
        self.write("menu.tbl", START)
        t = self.editor("menu.tbl", *args, **kw)
        self.addCleanup(t.close)
        t.wait_for_text("Alpha")
        return t

    def end_with(self, t, *keys, status=0):
        t.keys(*keys)
        self.assertEqual(t.wait_exit(), status)

    def click(self, t, row, column, button=0):
        before = t.snapshot()
        t.tmux("send-keys", "-t", "S", "-l", sgr_click(row, column, button))
        t.settle(changed_from=before)


class DiscardQuestion(AdditionsCase):
    def test_y_n_and_esc_at_the_question_and_esc_without_a_change(self):
        t = self.start()
        self.end_with(t, "Escape")  # no change: at once
        self.assertIn("Released under the MIT License", t.text())

        for answer, ends in [("n", False), ("Escape", False), ("Y", True)]:
            with self.subTest(answer=answer):
                t = self.start()
                t.keys("d", "Enter", "Escape")
                t.wait_for_text("Discard the changes? (Y/N/V)")
                t.keys(answer)
                if ends:
                    self.assertEqual(t.wait_exit(), 0)
                    self.assertIn("Released under the MIT License", t.text())
                else:
                    t.wait_for_text("(A,C,D,T,Q)")
                    self.assertNotIn("Alpha", t.text(), "the change is kept")
                    self.end_with(t, "q")
                    self.assertEqual(self.read("menu.tbl").count(b"\r\n"), 3)
                if ends:
                    self.assertEqual(self.read("menu.tbl"), START)


class Undo(AdditionsCase):
    def undo_and_save(self, *keys):
        t = self.start()
        t.keys(*keys)
        t.wait_for_text("(A,C,D,T,Q)")
        t.keys("u")
        t.wait_for_text("Alpha")
        self.end_with(t, "q")
        self.assertEqual(self.read("menu.tbl"), START)

    def test_each_command_is_taken_back(self):
        cases = {
            "add": ["a", "Enter", "b", "X", "Tab", "N", "e", "w", "F10"],
            "change": ["c", "Down", "Enter", "Tab", "Z", "F10"],
            "delete": ["d", "End", "Enter"],
            "title and colors": ["t", "N", "Enter", "Enter", "4"],
        }
        for name, keys in cases.items():
            with self.subTest(command=name):
                self.undo_and_save(*keys)

    def test_a_chain_of_three_back_to_the_table_as_loaded(self):
        t = self.start()
        t.keys("d", "Enter", "d", "Enter", "c", "Enter", "Tab", "Q", "F10")
        t.wait_for_text("Qamma")
        t.keys("u", "U", "u")
        t.wait_for_text("Alpha")
        self.end_with(t, "q")
        self.assertEqual(self.read("menu.tbl"), START)

    def test_u_with_nothing_to_undo_sounds_the_tone(self):
        t = self.start(record=True)
        before = len(t.settled_stream())
        t.keys("u")
        after = t.settled_stream()[before:]
        self.assertIn(b"\x07", after)
        self.assertIn("(A,C,D,T,Q)", t.text())
        self.end_with(t, "Escape")


class Help(AdditionsCase):
    PLACES = [
        ("command prompt", [], "KEYS AT THE COMMAND PROMPT"),
        ("picker", ["c", "Down"], "KEYS IN THE PICKER"),
        ("operation form", ["c", "Enter", "Tab", "IC", "Right"], "KEYS IN THE OPERATION FORM"),
        ("title question", ["t", "End"], "KEYS AT THE TITLE"),
        ("color screens", ["t", "Enter"], "KEYS ON THE COLOR SCREENS"),
    ]

    def test_f1_in_each_place_and_back_to_the_same_screen(self):
        for place, keys, heading in self.PLACES:
            with self.subTest(place=place):
                t = self.start()
                t.keys(*keys)
                left = seen(t)
                t.keys("F1")
                t.wait_for_text(heading)
                self.assertIn("Press any key to go back", t.text())
                t.keys("x")
                self.assertEqual(seen(t), left, "the screen as it was, cell for cell")
                t.close()

    def test_a_question_mark_at_the_prompt_is_help_too(self):
        t = self.start()
        left = seen(t)
        t.type("?")
        t.wait_for_text("KEYS AT THE COMMAND PROMPT")
        t.keys("Escape")  # any key: Esc too, and it does nothing else
        self.assertEqual(seen(t), left)
        self.end_with(t, "Escape")


class Mouse(AdditionsCase):
    def test_a_click_on_each_command_of_the_prompt(self):
        words = [("(A)dd", "ADD near which operation?"), ("(C)hange", "to CHANGE"),
                 ("(D)elete", "to DELETE"), ("(T)itle/colors", "Title"),
                 ("(Q)uit", "Released under")]
        for word, shows in words:
            with self.subTest(word=word):
                t = self.start()
                column = t.lines()[PROMPT_ROW - 1].index(word) + 2
                self.click(t, PROMPT_ROW, column)
                t.wait_for_text(shows)
                t.close()
        self.assertEqual(self.read("menu.tbl"), START, "Q saved the table unchanged")

    def test_a_click_on_a_picker_row_chooses_it_and_the_wheel_moves_the_highlight(self):
        t = self.start()
        t.keys("d")
        t.wait_for_text("to DELETE")
        self.click(t, 13, 40)  # Beta
        t.wait_for_text("(A,C,D,T,Q)")
        self.assertNotIn("Beta", t.text())
        t.keys("d")
        t.wait_for_text("to DELETE")
        # Two rows now, 13 and 14; the highlight stays on the second, Gamma. The wheel turned
        # down wraps it round to Alpha.
        self.click(t, 14, 40, button=65)
        t.keys("Enter")
        t.wait_for_text("(A,C,D,T,Q)")
        self.assertNotIn("Alpha", t.text())
        self.end_with(t, "q")
        self.assertEqual(self.read("menu.tbl"), b"15,0,0,Work menu\r\nG, ,Gamma,,,G.EXE,\r\n")

    def test_a_click_into_the_third_field_of_the_operation_form(self):
        t = self.start()
        t.keys("c", "Enter", "IC")
        t.wait_for_text("THE OPERATION")
        self.click(t, 11, 3)
        self.assertEqual(t.cursor()[:2], (11, 3))
        t.type("D")
        t.keys("F10")
        t.wait_for_text("(A,C,D,T,Q)")
        self.end_with(t, "q")
        self.assertIn(b"A,P,Alpha,D,\\A,A.EXE,", self.read("menu.tbl"))

    def test_mouse_reporting_is_on_while_the_editor_runs_and_off_after_every_way_out(self):
        for way in ["q", "Escape", "signal"]:
            with self.subTest(way=way):
                t = self.start()
                self.assertEqual(t.display("#{mouse_any_flag}"), "1")
                if way == "signal":
                    os.kill(t.program_pid(), signal.SIGTERM)
                    self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
                else:
                    self.end_with(t, way)
                self.assertEqual(t.display("#{mouse_any_flag}"), "0")
                self.assertEqual(t.display("#{mouse_sgr_flag}"), "0")
                t.close()

    def test_no_mouse_sends_no_mouse_mode_sequence(self):
        t = self.start("--no-mouse", record=True)
        self.end_with(t, "Escape")
        stream = t.settled_stream()
        for mode in MOUSE_MODES:
            self.assertNotIn(mode, stream)
        self.assertEqual(t.display("#{mouse_any_flag}"), "0")


class VisibleHighlight(AdditionsCase):
    def test_the_highlight_differs_from_the_other_rows_where_the_rule_would_hide_it(self):
        for foreground, background, bar_background in [(9, 1, 7), (15, 7, 0)]:
            with self.subTest(colors=(foreground, background)):
                self.write("menu.tbl", b"%d,%d,%d,Hidden\r\nA,P,Alpha,,,,\r\nB,P,Beta,,,,\r\n"
                           % (foreground, background, background))
                with self.editor("menu.tbl") as t:
                    t.wait_for_text("Alpha")
                    t.keys("c")
                    t.wait_for_text("to CHANGE")
                    cells = cell_colors(t.styled())
                    bar = cells[12][36]    # row 13: Alpha, highlighted
                    other = cells[13][36]  # row 14: Beta
                    self.assertEqual((bar[1], bar[2]),
                                     (pc_to_ansi(foreground), pc_to_ansi(bar_background)))
                    self.assertEqual((other[1], other[2]),
                                     (pc_to_ansi(foreground), pc_to_ansi(background)))
                    self.end_with(t, "Escape", "Escape")


class MoveAndCopy(AdditionsCase):
    def test_a_move_and_a_copy_saved_and_read_back(self):
        t = self.start()
        t.keys("m")
        t.wait_for_text("Pick an operation to MOVE")
        t.keys("Enter", "Down", "Down")  # Alpha to the end
        t.wait_for(lambda: t.lines()[13].strip().startswith("\u2551 A \u2502Alpha"),
                   what="Alpha drawn in the last row")
        t.keys("Enter")
        t.wait_for_text("(A,C,D,T,Q)")
        t.keys("F5")
        t.wait_for_text("Pick an operation to COPY")
        t.keys("Home", "Enter")  # Beta, now first
        t.wait_for_text("THE OPERATION")
        t.keys("Tab", "C-y")
        t.type("Beta two")
        t.keys("F10")
        t.wait_for_text("Beta two")
        self.end_with(t, "q")
        self.assertEqual(self.read("menu.tbl"),
                         b"15,0,0,Work menu\r\n"
                         b"B, ,Beta,C,\\B,B.EXE,-b\r\n"
                         b"B, ,Beta two,C,\\B,B.EXE,-b\r\n"
                         b"G, ,Gamma,,,G.EXE,\r\n"
                         b"A,P,Alpha,C,\\A,A.EXE,\r\n")

    def test_the_mouse_moves_a_row(self):
        t = self.start()
        t.keys("F6")
        t.wait_for_text("Pick an operation to MOVE")
        self.click(t, 14, 40)  # Gamma picked
        self.click(t, 12, 40)  # and put first
        t.wait_for_text("(A,C,D,T,Q)")
        self.end_with(t, "q")
        self.assertEqual(self.read("menu.tbl"),
                         b"15,0,0,Work menu\r\nG, ,Gamma,,,G.EXE,\r\n"
                         b"A,P,Alpha,C,\\A,A.EXE,\r\nB, ,Beta,C,\\B,B.EXE,-b\r\n")

    def test_a_refused_command_says_why(self):
        t = self.start()
        t.keys("r")
        t.wait_for_text("Nothing to redo: R does again what U took back")
        t.keys("Left")
        t.wait_for(lambda: "Nothing to redo" not in t.text(), what="the message gone")
        self.end_with(t, "Escape")


class TooSmall(AdditionsCase):
    def test_the_notice_fits_and_shows_the_size_found(self):
        for width, height, lines in [
                (40, 10, ["tavelo-edit needs a terminal of 80x25;", "this one is 40x10"]),
                (79, 25, ["tavelo-edit needs a terminal of 80x25; this one is 79x25"])]:
            with self.subTest(size=(width, height)):
                self.write("menu.tbl", START)
                with self.editor("menu.tbl", width=width, height=height) as t:
                    t.wait_for_text(lines[-1])
                    self.assertEqual([line.rstrip() for line in t.lines()[:len(lines)]], lines)
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)

    def test_esc_in_a_small_terminal_leaves_the_closing_words_and_nothing_half_drawn(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl", width=40, height=10) as t:
            t.wait_for_text("this one is 40x10")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.wait_for_text("Released under the MIT License")
            shown = [line.rstrip() for line in t.lines() if line.strip()]
            self.assertIn("Released under the MIT License", shown)
            for line in shown:
                self.assertFalse(any(0x2500 <= ord(ch) <= 0x257F for ch in line),
                                 "no piece of a frame: " + line)


    def test_a_question_in_a_small_terminal_is_shown_and_answered_there(self):
        self.write("menu.tbl", START)
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Alpha")
            t.keys("d", "Enter")
            t.wait_for(lambda: "Alpha" not in t.text(), what="the row deleted")
            t.resize(40, 10)
            t.wait_for_text("this one is 40x10")
            self.assertIn("Esc ends the run.", t.text())
            t.keys("Escape")
            t.wait_for_text("Discard the changes? (Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), START)

    def test_the_recovery_question_at_start_in_a_small_terminal(self):
        self.write("menu.tbl", START)
        self.write("menu.tbl.save", START.replace(b"Alpha", b"Omega"))
        later = os.path.getmtime(self.path("menu.tbl")) + 5
        os.utime(self.path("menu.tbl.save"), (later, later))
        with self.editor("menu.tbl", width=40, height=10) as t:
            t.wait_for_text("use them? (Y/N)")
            t.keys("n")
            t.wait_for_text("Esc ends the run.")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(os.path.exists(self.path("menu.tbl.save")), "the copy is kept")


class Suspend(AdditionsCase):
    def test_ctrl_z_then_fg_in_an_interactive_shell_brings_the_screen_back(self):
        self.write("menu.tbl", START)
        shell = ["bash", "--norc", "--noprofile", "-i"]
        with Terminal(shell, cwd=self.dir, env={"PS1": "$ "}) as t:
            t.wait_for_text("$")
            t.type(f"{shlex.quote(TAVELO_EDIT)} menu.tbl\n")
            t.wait_for_text("Alpha")
            t.keys("c", "Down")
            left = seen(t)
            t.keys("C-z")
            t.wait_for_text("Stopped")
            self.assertEqual(t.display("#{alternate_on}"), "0")
            t.type("fg\n")
            t.wait_for(lambda: seen(t) == left, what="the screen as it was")
            t.keys("Escape", "Escape")
            t.wait_for_text("Released under the MIT License")
        self.assertEqual(self.read("menu.tbl"), START)


if __name__ == "__main__":
    unittest.main()
