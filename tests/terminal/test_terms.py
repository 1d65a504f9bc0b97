"""Every TERM of the test list shows the same cells through a session of every screen."""
import os
import unittest

from harness import TableFileCase, cell_colors

# One line: the build makes a test entry of each (TAVELO_TERM names the one an entry checks).
TERMS = ["tmux-256color", "screen-256color", "xterm-256color", "screen", "xterm", "linux", "vt100"]
START = (b"14,1,1,Every screen\r\n"
         b"A,P,Alpha,C,\\A,A.EXE,\r\n"
         b"B, ,Beta,C,\\B,B.EXE,-b\r\n")
# Each step: the keys, then what the screen must show before the next step.
SESSION = [
    ([], "(A,C,D,T,Q)"),
    (["c"], "to CHANGE"),
    (["Down"], "to CHANGE"),
    (["F1"], "KEYS IN THE PICKER"),
    (["x"], "to CHANGE"),
    (["Enter"], "THE OPERATION"),
    (["Tab", "IC", "Z"], "ZBeta"),
    (["F10"], "(A,C,D,T,Q)"),
    (["a", "Enter"], "Add (A)bove or (B)elow"),
    (["b"], "THE OPERATION"),
    (["Escape"], "(A,C,D,T,Q)"),
    (["t"], "Title"),
    (["End", "!", "Enter"], "FOREGROUND COLORS"),
    (["1", "5", "Enter"], "BACKGROUND COLORS"),
    (["Escape"], "FOREGROUND COLORS"),
    (["Escape"], "(A,C,D,T,Q)"),
    (["Escape"], "Discard the changes?"),
    (["n"], "(A,C,D,T,Q)"),
]
SIXTEEN_COLORS = {"tmux-256color", "screen-256color", "xterm-256color"}


def trimmed(text):
    return [line.rstrip() for line in text.split("\n")]


def colors(styled):
    """What shows of each cell: its glyph and colors, a blank's background only (an erase sets
    no foreground). Blanks at the ends of the rows are left out: tmux does not report the cells
    a terminal erased in its background color, though it shows them so."""
    rows = []
    for row in cell_colors(styled):
        while row and row[-1][0] == " ":
            row = row[:-1]
        rows.append([(ch, None if ch == " " else fg, bg) for ch, fg, bg, _ in row])
    return rows


class EveryTerm(TableFileCase):
    def session(self, term):
        self.write("menu.tbl", START)
        seen = []
        with self.editor("menu.tbl", term=term) as t:
            for keys, shows in SESSION:
                t.keys(*keys)
                t.wait_for_text(shows)
                seen.append((t.text(), t.styled()))
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        return seen

    def test_the_same_cells_after_a_session_of_every_screen(self):
        chosen = os.environ.get("TAVELO_TERM")
        reference = self.session("tmux-256color")
        # The 8-color terminals show the same as each other: each is held against the first.
        eight = self.session("screen") if chosen in ("xterm", "linux") else None
        for term in [chosen] if chosen else TERMS[1:]:
            with self.subTest(term=term):
                seen = self.session(term)
                for step, ((text, styled), (ref_text, ref_styled)) in enumerate(
                        zip(seen, reference)):
                    self.assertEqual(trimmed(text), trimmed(ref_text),
                                     f"step {step}: {SESSION[step]}")
                    if term in SIXTEEN_COLORS:
                        self.assertEqual(colors(styled), colors(ref_styled), f"step {step}")
                if term in ("screen", "xterm", "linux"):
                    if eight is None:
                        eight = seen
                    else:
                        for step, ((_, styled), (_, first)) in enumerate(zip(seen, eight)):
                            self.assertEqual(colors(styled), colors(first), f"step {step}")

    def test_the_closing_screen_under_vt100_holds_no_padding_text(self):
        if os.environ.get("TAVELO_TERM", "vt100") != "vt100":
            self.skipTest("the vt100 entry checks it")
        self.write("menu.tbl", START)
        with self.editor("menu.tbl", term="vt100", record=True) as t:
            t.wait_for_text("(Q)uit")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.wait_for_text("Released under the MIT License")
            self.assertNotIn(b"$<", t.settled_stream())
            lines = t.lines()
            framed = [line for line in lines if "tavelo-edit 0." in line]
            self.assertEqual(len(framed), 1)
            self.assertEqual(framed[0].index("\u2551"), 21, "the row stands where it stood")


if __name__ == "__main__":
    unittest.main()
