"""--print --png and --svg: the preview as the VGA text mode draws it, checked pixel by pixel."""
import gzip
import os
import pty
import struct
import subprocess
import unittest

from harness import TAVELO_EDIT, TableFileCase
from png_reader import read_png

PALETTE = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
           (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
           (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
           (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
TABLE = (b"14,1,1,Classroom 3\r\n"
         b"W,P,Word processing,C,\\WP,WP.EXE,\r\n"
         b"N, ,Norton Commander,C,\\NC,NC.EXE,\r\n")


def font_glyph(character, name="FullGreek"):
    """The glyph's rows as the console font has it (PSF 1 with its Unicode table)."""
    data = gzip.open(f"/usr/share/consolefonts/{name}-VGA16.psf.gz").read()
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    table = data[4 + count * height:]
    glyph, at = 0, 0
    while glyph < count:
        value = struct.unpack("<H", table[at:at + 2])[0]
        at += 2
        if value == 0xFFFF:
            glyph += 1
        elif value == ord(character):
            return data[4 + glyph * height:4 + (glyph + 1) * height]
    raise AssertionError(f"{name} has no {character}")


def run(*args, cwd):
    return subprocess.run([TAVELO_EDIT, *args], cwd=cwd, capture_output=True, timeout=60,
                          stdin=subprocess.DEVNULL)


class Pictures(TableFileCase):
    def setUp(self):
        super().setUp()
        self.write("menu.tbl", TABLE)
        done = run("--print", "menu.tbl", cwd=self.dir)
        self.text = done.stdout.decode().split("\n")

    def png(self, *args):
        done = run("--print", "--png", *args, "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        return read_png(done.stdout)

    def cell(self, rows, row, column, scale=1):
        """The cell's pixels, 9 x 16, at its place (0-based)."""
        return [[rows[(row * 16 + y) * scale][(column * 9 + x) * scale] for x in range(9)]
                for y in range(16)]

    def test_each_cell_is_the_vga_text_mode_s(self):
        width, height, rows = self.png()
        self.assertEqual((width, height), (720, 400))
        foreground, background = PALETTE[14], PALETTE[1]
        for row in range(25):
            line = self.text[row] if row < len(self.text) else ""
            for column in range(80):
                pixels = {p for r in self.cell(rows, row, column) for p in r}
                character = line[column] if column < len(line) else " "
                with self.subTest(row=row, column=column, character=character):
                    if character == " ":
                        self.assertEqual(pixels, {background})
                    else:
                        self.assertEqual(pixels, {background, foreground})
        # A letter's pixels are the font's, the ninth column blank.
        row = next(i for i, line in enumerate(self.text) if "Word processing" in line)
        column = self.text[row].index("Word processing")
        cell = self.cell(rows, row, column)
        for y, bits in enumerate(font_glyph("W")):
            self.assertEqual([cell[y][x] == foreground for x in range(8)],
                             [bool(bits >> (7 - x) & 1) for x in range(8)])
            self.assertEqual(cell[y][8], background)

    def test_the_ninth_column_repeats_the_eighth_only_for_line_drawing(self):
        _, _, rows = self.png()
        top = next(i for i, line in enumerate(self.text) if "╔" in line)
        left = self.text[top].index("╔")
        across = self.cell(rows, top, left + 1)   # ═ 0xCD: the line runs on
        corner = self.cell(rows, top, left)        # ╔ 0xC9 as well
        side = self.cell(rows, top + 1, left)      # ║ 0xBA: no
        self.assertEqual([r[8] for r in across], [r[7] for r in across])
        self.assertIn(PALETTE[14], [r[8] for r in across])
        self.assertEqual([r[8] for r in corner], [r[7] for r in corner])
        self.assertEqual({r[8] for r in side}, {PALETTE[1]})
        self.assertIn(PALETTE[14], {p for r in side for p in r[:8]})

    def test_scale_enlarges_each_pixel(self):
        _, _, small = self.png()
        width, height, large = self.png("--scale", "2")
        self.assertEqual((width, height), (1440, 800))
        for y in range(0, 400, 7):
            for x in range(0, 720, 5):
                self.assertEqual({large[2 * y][2 * x], large[2 * y + 1][2 * x + 1]},
                                 {small[y][x]})

    def test_the_svg_renders_to_the_same_pixels(self):
        svg = run("--print", "--svg", "menu.tbl", cwd=self.dir)
        self.assertEqual(svg.returncode, 0, svg.stderr)
        self.assertLess(len(svg.stdout), 64 * 1024)
        rendered = subprocess.run(["rsvg-convert", "-w", "720", "-h", "400"], input=svg.stdout,
                                  capture_output=True, check=True).stdout
        _, _, from_svg = read_png(rendered)
        _, _, from_png = self.png()
        self.assertEqual(from_svg, from_png)

    def test_the_code_pages_letters_are_drawn(self):
        self.write("menu.tbl", b"14,1,1,M\r\nA,P," + "Меню".encode("cp866") + b",C,\\,X,\r\n")
        done = run("--print", "--png", "--codepage", "866", "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        _, _, rows = read_png(done.stdout)
        text = run("--print", "--codepage", "866", "menu.tbl", cwd=self.dir).stdout.decode()
        lines = text.split("\n")
        row = next(i for i, line in enumerate(lines) if "Меню" in line)
        cell = self.cell(rows, row, lines[row].index("М"))
        for y, bits in enumerate(font_glyph("М", "FullCyrSlav")):
            self.assertEqual([cell[y][x] == PALETTE[14] for x in range(8)],
                             [bool(bits >> (7 - x) & 1) for x in range(8)])

    def test_no_picture_for_a_terminal_or_an_unreadable_table(self):
        os.mkdir(self.path("folder.tbl"))
        done = run("--print", "--png", "folder.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"", "no partial picture")
        wrong = run("--png", "menu.tbl", cwd=self.dir)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn(b"--png needs --print", wrong.stderr)
        scale = run("--print", "--png", "--scale", "5", "menu.tbl", cwd=self.dir)
        self.assertIn(b"invalid scale '5': 1 to 4", scale.stderr)
        terminal, other_end = pty.openpty()
        self.addCleanup(os.close, terminal)
        with open(other_end, "wb", closefd=True) as to_terminal:
            done = subprocess.run([TAVELO_EDIT, "--print", "--png", "menu.tbl"], cwd=self.dir,
                                  stdout=to_terminal, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"redirect it (tavelo-edit --print --png menu.tbl > menu.png)", done.stderr)
        os.set_blocking(terminal, False)
        try:
            sent = os.read(terminal, 4096)
        except (BlockingIOError, OSError):  # nothing waiting, or the other end gone with nothing
            sent = b""
        self.assertEqual(sent, b"", "no PNG bytes reach the terminal")


if __name__ == "__main__":
    unittest.main()
