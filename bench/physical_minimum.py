"""The fewest bytes that turn the screen a terminal shows into the next one: the yardstick the
editor's output is measured against. The rules, in one place (xterm's strings, as TERM=
xterm-256color names them):

- a glyph costs its UTF-8 bytes;
- a color change costs one SGR sequence with only what changes: ESC [ 3x m or ESC [ 4x m
  (5 bytes), both together ESC [ 3x;4x m (8), with 9x or 10x for bright colors; bold and
  reverse add their codes, and turning one off costs a reset (ESC [ m) first;
- a cursor move costs the cheapest of: ESC [ row ; col H, a move along the row or the column
  (ESC [ n C/D/A/B, ESC [ col G, ESC [ row d, the two combined), a carriage return, or
  reprinting the unchanged cells in between when they are in the current colors;
- a run of one glyph costs the glyph once and ESC [ n b for the rest, when that is shorter;
- a run of blanks costs ESC [ n X (the cursor stays), or ESC [ K when it reaches the end of
  the line, when that is shorter than printing them;
- the cursor: ESC [ ? 25 l or h when its visibility changes, and one move to where it stands
  when it is visible;
- a clear of the whole screen in the current background (ESC [ H ESC [ J) first, where that
  makes the rest shorter.

The changes are taken row by row, from the left: the minimum of the order the editor also
uses, not of every order one could think of."""


def digits(n):
    return len(str(n))


def sgr_cost(pen_from, pen_to):
    """One SGR sequence from one pen (fg, bg, bold, reverse) to another; None: not known."""
    if pen_from == pen_to:
        return 0
    fg0, bg0, bold0, rev0 = pen_from if pen_from is not None else (None, None, False, False)
    fg1, bg1, bold1, rev1 = pen_to
    codes = []
    if pen_from is None or (bold0 and not bold1) or (rev0 and not rev1) or \
            (fg1 is None and fg0 is not None) or (bg1 is None and bg0 is not None):
        codes.append("0")
        fg0 = bg0 = None
        bold0 = rev0 = False
    if bold1 and not bold0:
        codes.append("1")
    if rev1 and not rev0:
        codes.append("7")
    if fg1 is not None and fg1 != fg0:
        codes.append(str(30 + fg1) if fg1 < 8 else str(82 + fg1))
    if bg1 is not None and bg1 != bg0:
        codes.append(str(40 + bg1) if bg1 < 8 else str(92 + bg1))
    if codes == ["0"]:
        return 3  # ESC [ m
    return 3 + len(";".join(codes))


def move_cost(y0, x0, y1, x1):
    if (y0, x0) == (y1, x1):
        return 0
    best = 4 + digits(y1 + 1) + digits(x1 + 1)  # ESC [ y ; x H
    if y0 is None or x0 is None:
        return best
    if y1 == y0 + 1 and x1 == 0:
        best = min(best, 2)  # CR LF
    vertical = [0] if y0 == y1 else [3 + digits(abs(y1 - y0)), 3 + digits(y1 + 1)]
    if x0 == x1:
        horizontal = [0]
    else:
        horizontal = [3 + digits(abs(x1 - x0)), 3 + digits(x1 + 1)]
        horizontal.append(1 if x1 == 0 else 1 + 3 + digits(x1))  # CR, then right
    return min(best, min(v + h for v in vertical for h in horizontal))


def glyph_cost(cell):
    return len(cell[0].encode("utf-8"))


def minimum(before, after, rep=True, erase=True, clear=True):
    """before, after: Terminal.snapshot() tuples (cells, cursor, cursor visible, pen). Without
    clear, the screen may not be cleared first (text printed onto the user's own screen)."""
    cells0, cursor, visible0, pen0 = before[:4]
    incremental = changes_cost(cells0, cursor, pen0, after, rep, erase)
    # Or clear first: every cell becomes a blank in the current background.
    cells1 = after[0]
    best_clear = incremental
    for background in ({cell[2] for row in cells1 for cell in row} if clear else ()):
        pen = (pen0[0], background, pen0[2], pen0[3])
        cleared = [[(" ", None, background, False, False)] * len(row) for row in cells1]
        cost = sgr_cost(pen0, pen) + 6 + changes_cost(cleared, (0, 0), pen, after, rep, erase)
        best_clear = min(best_clear, cost)
    total = best_clear
    if visible0 != after[2]:
        total += 6
    return total


def same_look(a, b):
    """Two cells look the same: a blank's foreground does not show."""
    if a[0] == " " and b[0] == " ":
        return a[2:] == b[2:]
    return a == b


def changes_cost(cells0, cursor, pen, after, rep, erase):
    cells1, (ty, tx), visible1 = after[0], after[1], after[2]
    total = 0
    y, x = cursor
    columns = len(cells1[0])
    for row in range(len(cells1)):
        want = cells1[row]
        have = cells0[row] if row < len(cells0) else [None] * columns
        changed = [c for c in range(columns)
                   if c >= len(have) or have[c] is None or not same_look(want[c], have[c])]
        if not changed:
            continue
        last = changed[-1]
        c = changed[0]
        while c <= last:
            if c < len(have) and have[c] is not None and same_look(want[c], have[c]):
                c += 1
                continue
            # reach column c of this row: a move, or the unchanged cells reprinted
            reprint = None
            if y == row and x is not None and x < c and all(
                    (want[k][1], want[k][2], want[k][3], want[k][4]) == pen for k in range(x, c)):
                reprint = sum(glyph_cost(want[k]) for k in range(x, c))
            move = move_cost(y, x, row, c)
            total += min(move, reprint) if reprint is not None else move
            y, x = row, c
            # the run of one cell from here
            run = 1
            while c + run <= last and want[c + run] == want[c]:
                run += 1
            cell = want[c]
            cell_pen = (cell[1], cell[2], cell[3], cell[4])
            if cell[0] == " " and erase:
                # only the background shows: no foreground change is needed for a blank
                pen_to = (pen[0], cell[2], cell[3], cell[4])
                cost = 3 if c + run == columns else 3 + digits(run)
                if cost < run:
                    total += sgr_cost(pen, pen_to) + cost
                    pen = pen_to
                    c += run
                    continue
            total += sgr_cost(pen, cell_pen)
            pen = cell_pen
            printed = glyph_cost(cell) * run
            if rep and run > 1:
                printed = min(printed, glyph_cost(cell) + 3 + digits(run - 1))
            total += printed
            c += run
            x = c if c < columns else None
    if visible1:
        total += move_cost(y, x, ty, tx)
    return total
