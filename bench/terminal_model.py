"""A small model of an xterm-like terminal, fed the bytes a program writes: enough to know which
cells, colors and cursor the terminal shows after each change (UTF-8 glyphs, SGR colors, cursor
moves, erases, the repeat, the alternate screen). What it does not know it ignores."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "terminal"))
from sgr import apply_sgr  # noqa: E402  (the tests' decoder, shared)

CSI = re.compile(rb"\x1b\[([?>]?)([0-9;]*)([ -/]*)([@-~])")


class Cell:
    __slots__ = ("glyph", "fg", "bg", "bold", "reverse")

    def __init__(self, glyph=" ", fg=None, bg=None, bold=False, reverse=False):
        self.glyph, self.fg, self.bg, self.bold, self.reverse = glyph, fg, bg, bold, reverse

    def key(self):
        return (self.glyph, self.fg, self.bg, self.bold, self.reverse)

    def pen(self):
        return (self.fg, self.bg, self.bold, self.reverse)


class Screen:
    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.cells = [[Cell() for _ in range(columns)] for _ in range(rows)]

    def snapshot(self):
        return [[c.key() for c in row] for row in self.cells]


class Terminal:
    def __init__(self, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.normal = Screen(rows, columns)
        self.alternate = Screen(rows, columns)
        self.screen = self.normal
        self.y = self.x = 0
        self.pending_wrap = False
        self.pen = Cell()
        self.cursor_visible = True
        self.saved = (0, 0)
        self.last_glyph = " "
        self.partial = b""

    # ---- what the terminal shows ----

    def snapshot(self):
        return (self.screen.snapshot(), (self.y, self.x), self.cursor_visible, self.pen.pen(),
                self.y < self.rows - 1)

    def resize(self, rows, columns):
        for screen in (self.normal, self.alternate):
            old = screen.cells
            screen.cells = [[old[r][c] if r < len(old) and c < len(old[0]) else Cell()
                             for c in range(columns)] for r in range(rows)]
            screen.rows, screen.columns = rows, columns
        self.rows, self.columns = rows, columns
        self.y, self.x = min(self.y, rows - 1), min(self.x, columns - 1)

    # ---- the bytes ----

    def feed(self, data):
        data = self.partial + data
        self.partial = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1b:
                consumed = self.escape(data, i)
                if consumed == 0:
                    self.partial = data[i:]
                    return
                i += consumed
            elif b < 0x20 or b == 0x7f:
                self.control(b)
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b < 0xe0 else 3 if b < 0xf0 else 4
                if i + length > len(data):
                    self.partial = data[i:]
                    return
                self.put(data[i:i + length].decode("utf-8", "replace"))
                i += length

    def control(self, b):
        if b == 0x0d:
            self.x, self.pending_wrap = 0, False
        elif b == 0x0a:
            self.pending_wrap = False
            self.line_feed()
        elif b == 0x08:
            self.x, self.pending_wrap = max(0, self.x - 1), False

    def line_feed(self):
        if self.y == self.rows - 1:
            self.screen.cells.pop(0)
            self.screen.cells.append([Cell(" ", None, self.pen.bg) for _ in range(self.columns)])
        else:
            self.y += 1

    def put(self, glyph):
        if self.pending_wrap:
            self.x, self.pending_wrap = 0, False
            self.line_feed()
        p = self.pen
        self.screen.cells[self.y][self.x] = Cell(glyph, p.fg, p.bg, p.bold, p.reverse)
        self.last_glyph = glyph
        if self.x == self.columns - 1:
            self.pending_wrap = True
        else:
            self.x += 1

    def escape(self, data, i):
        if i + 1 >= len(data):
            return 0
        nxt = data[i + 1]
        if nxt == ord("["):
            m = CSI.match(data, i)
            if not m:
                return 0 if len(data) - i < 32 else 2
            self.csi(m.group(1), m.group(2), m.group(4))
            return m.end() - i
        if nxt in b"()":
            return 3 if i + 2 < len(data) else 0
        if nxt == ord("7"):
            self.saved = (self.y, self.x)
        elif nxt == ord("8"):
            self.y, self.x = self.saved
        return 2

    def csi(self, private, params, final):
        numbers = [int(p) if p else 0 for p in params.decode().split(";")] if params else []

        def n(k=0, default=1):
            return numbers[k] if len(numbers) > k and numbers[k] else default

        f = final.decode()
        if private == b"?":
            if f in "hl" and {1049, 47, 1047} & set(numbers):
                if f == "h":
                    self.saved = (self.y, self.x)
                    self.screen = self.alternate
                    self.alternate.cells = [[Cell() for _ in range(self.columns)]
                                            for _ in range(self.rows)]
                else:
                    self.screen = self.normal
                    self.y, self.x = self.saved
            if f in "hl" and 25 in numbers:
                self.cursor_visible = f == "h"
            return
        if private:
            return
        self.pending_wrap = False if f in "HfABCDGdJ" else self.pending_wrap
        if f in "Hf":
            self.y, self.x = min(n(0) - 1, self.rows - 1), min(n(1) - 1, self.columns - 1)
        elif f == "A":
            self.y = max(0, self.y - n())
        elif f == "B":
            self.y = min(self.rows - 1, self.y + n())
        elif f == "C":
            self.x = min(self.columns - 1, self.x + n())
        elif f == "D":
            self.x = max(0, self.x - n())
        elif f == "G":
            self.x = min(self.columns - 1, n() - 1)
        elif f == "d":
            self.y = min(self.rows - 1, n() - 1)
        elif f == "K":
            which = n(0, 0)
            start, end = {0: (self.x, self.columns), 1: (0, self.x + 1), 2: (0, self.columns)}[which]
            for c in range(start, end):
                self.screen.cells[self.y][c] = Cell(" ", None, self.pen.bg)
        elif f == "J":
            which = n(0, 0)
            rows = range(self.y + 1, self.rows) if which == 0 else range(self.rows)
            if which == 0:
                for c in range(self.x, self.columns):
                    self.screen.cells[self.y][c] = Cell(" ", None, self.pen.bg)
            for r in rows:
                self.screen.cells[r] = [Cell(" ", None, self.pen.bg) for _ in range(self.columns)]
        elif f == "X":
            for c in range(self.x, min(self.columns, self.x + n())):
                self.screen.cells[self.y][c] = Cell(" ", None, self.pen.bg)
        elif f == "b":
            for _ in range(n()):
                self.put(self.last_glyph)
        elif f == "m":
            self.sgr(numbers or [0])

    def sgr(self, codes):
        apply_sgr(self.pen, codes)
