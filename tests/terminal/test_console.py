"""The console on a real terminal: keys, glyphs, colors, cursor, size, and what is sent."""
import os
import tempfile
import unittest

from harness import CONSOLE_PROBE, Terminal, cell_colors, glyph, pc_to_ansi

KEYS = [
    ("C-a", 1), ("C-b", 2), ("BSpace", 8), ("Tab", 9), ("Enter", 13), ("Escape", 27),
    ("Space", 32), ("BTab", -15), ("F1", -59), ("F2", -60), ("F3", -61), ("F4", -62),
    ("F5", -63), ("F6", -64), ("F7", -65), ("F8", -66), ("F9", -67), ("F10", -68),
    ("Home", -71), ("Up", -72), ("PPage", -73), ("Left", -75), ("Right", -77), ("End", -79),
    ("Down", -80), ("NPage", -81), ("IC", -82), ("DC", -83),
    ("M-F1", -104), ("M-F2", -105), ("M-F3", -106), ("M-F4", -107), ("M-F5", -108),
    ("M-F6", -109), ("M-F7", -110), ("M-F8", -111), ("M-F9", -112), ("M-F10", -113),
    ("C-End", -117), ("C-NPage", -118), ("C-Home", -119), ("C-PPage", -132),
    ("a", 97), ("A", 65), ("C-c", 3), ("C-s", 19), ("M-a", -30), ("M-x", -45),
]


class KeyDecoding(unittest.TestCase):
    def read_codes(self, term, keys, literal=None):
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "codes")
            with Terminal([CONSOLE_PROBE, "keys", out], term=term) as t:
                t.wait_for_text("keys")
                codes = []
                for name in keys:
                    t.tmux("send-keys", "-t", "S", name)
                    t.wait_for(lambda: len(t.read_lines(out)) > len(codes), what=f"key {name}")
                    codes = [int(c) for c in t.read_lines(out)]
                if literal:
                    t.tmux("send-keys", "-t", "S", "-l", literal)
                    want = len(codes) + len(literal)
                    t.wait_for(lambda: len(t.read_lines(out)) >= want, what=literal)
                    codes = [int(c) for c in t.read_lines(out)]
                t.tmux("send-keys", "-t", "S", "C-q")
                self.assertEqual(t.wait_exit(), 0)
                return codes

    def test_every_key_of_the_key_table_arrives_as_its_code_under_each_term(self):
        for term in ["tmux-256color", "screen-256color", "xterm-256color", "screen", "xterm"]:
            with self.subTest(term=term):
                codes = self.read_codes(term, [name for name, _ in KEYS], literal="\u00e9\u00c7")
                expected = [code for _, code in KEYS] + [0x82, 0x80]
                for (name, code), got in zip(KEYS, codes):
                    self.assertEqual(got, code, f"{name} under {term}")
                self.assertEqual(codes[len(KEYS):], expected[len(KEYS):], "typed é and Ç")

    def test_a_character_without_a_code_page_437_form_arrives_as_code_zero(self):
        self.assertEqual(self.read_codes("tmux-256color", [], literal="\u20ac"), [0])


class Screen(unittest.TestCase):
    def test_all_256_glyphs_read_back_as_their_unicode_form(self):
        with Terminal([CONSOLE_PROBE, "glyphs"]) as t:
            t.wait_for_text("glyphs")
            lines = t.lines()
            for byte in range(256):
                row, column = byte // 32, byte % 32
                self.assertEqual(lines[row][column], glyph(byte), f"byte {byte:#04x}")
            t.keys("Enter")
            self.assertEqual(t.wait_exit(), 0)

    def test_outside_utf_8_glyphs_fall_back_to_plain_stand_ins_without_shifting_rows(self):
        with Terminal([CONSOLE_PROBE, "glyphs"], lang="C") as t:
            t.wait_for_text("glyphs")
            lines = t.lines()
            for row in range(8):
                self.assertTrue(all(ord(c) < 128 for c in lines[row][:32]), lines[row])
                self.assertEqual(lines[row][32:], " " * (len(lines[row]) - 32), f"row {row} shifted")
            self.assertEqual(lines[0][16:18], "><")  # the pointers of the current field
            self.assertEqual(lines[4][2], "e")  # 0x82
            self.assertEqual(lines[1][:16], " !\"#$%&'()*+,-./")
            t.keys("Enter")
            self.assertEqual(t.wait_exit(), 0)

    def test_the_16_by_8_color_grid_reads_back(self):
        with Terminal([CONSOLE_PROBE, "colors"]) as t:
            t.wait_for_text("colors")
            rows = cell_colors(t.styled())
            for background in range(8):
                for foreground in range(16):
                    ch, fg, bg, _ = rows[background][2 * foreground]
                    self.assertEqual(ch, "X")
                    self.assertEqual(fg, pc_to_ansi(foreground), f"{foreground} on {background}")
                    self.assertEqual(bg, pc_to_ansi(background), f"{foreground} on {background}")
            t.keys("Enter")

    def test_eight_color_terminals_use_bold_for_bright_foregrounds(self):
        with Terminal([CONSOLE_PROBE, "colors"], term="screen") as t:
            t.wait_for_text("colors")
            rows = cell_colors(t.styled())
            _, fg, bg, bold = rows[1][2 * 14]  # yellow on blue
            self.assertEqual((fg, bg, bold), (3, 4, True))
            _, fg, bg, bold = rows[1][2 * 6]  # brown on blue
            self.assertEqual((fg, bg, bold), (3, 4, False))
            t.keys("Enter")

    def test_the_cursor_hides_and_shows(self):
        with Terminal([CONSOLE_PROBE, "cursor"], record=True) as t:
            t.wait_for_text("hidden")
            self.assertFalse(t.cursor()[2])
            t.keys("a")
            t.wait_for_text("block")
            self.assertEqual(t.cursor(), (5, 10, True))
            self.assertIn(b"\x1b[2 q", t.settled_stream())
            t.keys("a")
            t.wait_for_text("normal")
            self.assertTrue(t.cursor()[2])
            self.assertEqual(t.settled_stream().rsplit(b" q", 1)[0][-3:], b"\x1b[4")
            t.keys("a")
            t.wait_for_text("hidden")
            self.assertFalse(t.cursor()[2])
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
            self.assertTrue(t.cursor()[2], "the cursor is visible after the run")

    def test_a_text_holding_byte_27_shows_its_glyph_and_sends_no_escape(self):
        with Terminal([CONSOLE_PROBE, "escape"], record=True) as t:
            t.wait_for_text("escape")
            self.assertEqual(t.lines()[0][:22], "A\u2190[31mB\u2190]0;title\u2190\\C\u00a22J")
            self.assertNotEqual(t.display("#{pane_title}"), "title")
            stream = t.settled_stream()
            self.assertNotIn(b"\x1b[31mB", stream)
            self.assertNotIn(b"\x1b]0;title", stream)
            t.keys("Enter")

    def test_a_small_terminal_shows_the_size_it_needs_and_a_resize_draws_the_screen(self):
        with Terminal([CONSOLE_PROBE, "glyphs"], width=60, height=20) as t:
            t.wait_for_text("needs a terminal of 80x25; this one is 60x20")
            t.keys("Enter")  # ignored while too small
            t.resize(100, 30)
            t.wait_for_text("glyphs")
            lines = t.lines()
            # centred: 10 columns and 2 rows of margin
            self.assertEqual(lines[2][10:13], " \u263a\u263b")
            t.keys("Enter")
            self.assertEqual(t.wait_exit(), 0)
            t.settle()
            kept = [line for line in t.lines() if "\u263a\u263b" in line]
            self.assertEqual(kept[0][10:13], " \u263a\u263b", "the closing screen keeps its place")

    def test_after_the_run_the_last_screen_stays_on_the_normal_screen(self):
        with Terminal([CONSOLE_PROBE, "glyphs"]) as t:
            t.wait_for_text("glyphs")
            self.assertEqual(t.display("#{alternate_on}"), "1")
            t.keys("Enter")
            self.assertEqual(t.wait_exit(), 0)
            t.settle()
            self.assertEqual(t.display("#{alternate_on}"), "0")
            self.assertTrue(t.cursor()[2])
            self.assertIn("glyphs", t.text())
            self.assertIn("\u263a\u263b\u2665", t.text())


class WhatIsSent(unittest.TestCase):
    def test_an_unchanged_model_sends_nothing_and_one_changed_cell_sends_only_it(self):
        with Terminal([CONSOLE_PROBE, "present"], record=True) as t:
            t.wait_for_text("present")
            size = len(t.settled_stream())
            t.keys("a")
            self.assertEqual(len(t.settled_stream()), size, "a present with nothing changed sent bytes")
            t.keys("x")
            t.wait_for(lambda: t.lines()[11][39] == "x")
            sent = t.settled_stream()[size:]
            self.assertIn(b"x", sent)
            self.assertLessEqual(len(sent), 60, sent)
            t.keys("q")


if __name__ == "__main__":
    unittest.main()
