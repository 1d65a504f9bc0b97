"""The one decoder of SGR color sequences for the terminal tests and the benchmark's model of
the terminal: what a sequence's parameters do to the pen."""


class Pen:
    __slots__ = ("fg", "bg", "bold", "reverse")

    def __init__(self, fg=None, bg=None, bold=False, reverse=False):
        self.fg, self.bg, self.bold, self.reverse = fg, bg, bold, reverse


def apply_sgr(pen, codes):
    """Changes pen as ESC [ codes m does. Colors are ANSI numbers 0-15 (or 0-255 through 38;5
    and 48;5), None for the terminal's default; a reset makes every attribute default."""
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            pen.fg, pen.bg, pen.bold, pen.reverse = None, None, False, False
        elif c == 1:
            pen.bold = True
        elif c == 22:
            pen.bold = False
        elif c == 7:
            pen.reverse = True
        elif c == 27:
            pen.reverse = False
        elif 30 <= c <= 37:
            pen.fg = c - 30
        elif 90 <= c <= 97:
            pen.fg = c - 90 + 8
        elif c == 39:
            pen.fg = None
        elif 40 <= c <= 47:
            pen.bg = c - 40
        elif 100 <= c <= 107:
            pen.bg = c - 100 + 8
        elif c == 49:
            pen.bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            if c == 38:
                pen.fg = codes[i + 2]
            else:
                pen.bg = codes[i + 2]
            i += 2
        i += 1
    return pen
