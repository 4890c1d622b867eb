#!/usr/bin/env python3
"""Draws the large pictures by geometry and writes their .pic sources: the two halves of the
title logo (flavours 7, 8), the floor glow (15) and the remedy vial (22).

    python3 tools/art/large.py        (from the repository root; rewrites assets/pictures/)

The armchair (16) is small enough to be drawn by hand in its .pic and is not made here.
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "pictures")


def write_pic(name, flavour, grid, comments):
    h, w = len(grid), len(grid[0])
    path = os.path.normpath(os.path.join(OUT, name))
    with open(path, "w") as f:
        for c in comments:
            f.write("# " + c + "\n")
        f.write("# Made by tools/art/large.py: change the script and run it again.\n")
        f.write("flavour %d\nsize %d %d\n" % (flavour, w, h))
        for row in grid:
            f.write("".join("." if v == 0 else str(v) for v in row) + "\n")


def blank(w, h):
    return [[0] * w for _ in range(h)]


# ---- title logo --------------------------------------------------------------------------------

LOGO_W = 156  # each half; the two meet at the screen's centre column
LOGO_H = 58
CAP = 55      # letter rows 0..54
STEM = 7      # upright strokes
BAR = 7       # horizontal strokes
MID = 24      # first row of the middle bars (rows 24..30)
FIRST = 26    # first letter column of the whole word (left half)
GAP = 4


def box(x0, y0, x1, y1, tl=0, tr=0, bl=0, br=0):
    """Pixels of an inclusive rectangle whose corners are cut at 45 degrees; a cut of c removes
    the c diagonals nearest that corner (c = 1 takes the corner pixel alone)."""
    px = set()
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if (x - x0) + (y - y0) < tl or (x1 - x) + (y - y0) < tr:
                continue
            if (x - x0) + (y1 - y) < bl or (x1 - x) + (y1 - y) < br:
                continue
            px.add((x, y))
    return px


def letter_p(w):
    bowl = box(0, 0, w - 1, MID + BAR - 1, tl=2, tr=9, br=9)
    stem = box(0, 0, STEM - 1, CAP - 1, tl=2, bl=2, br=2)
    return (bowl | stem) - box(STEM, BAR, w - 1 - STEM, MID - 1, tr=4, br=4)


def letter_a(w):
    outer = box(0, 0, w - 1, CAP - 1, tl=11, tr=11, bl=2, br=2)
    upper = box(STEM, BAR, w - 1 - STEM, MID - 1, tl=6, tr=6)
    lower = box(STEM, MID + BAR, w - 1 - STEM, CAP - 1)
    # the legs' inner feet are cut like the outer ones
    r = w - 1
    feet = {(STEM - 1, CAP - 1), (STEM - 2, CAP - 1), (STEM - 1, CAP - 2)}
    feet |= {(r - STEM + 1, CAP - 1), (r - STEM + 2, CAP - 1), (r - STEM + 1, CAP - 2)}
    return outer - upper - lower - feet


def letter_n(w):
    px = box(0, 0, STEM - 1, CAP - 1, tl=2, bl=2, br=2)
    px |= box(w - STEM, 0, w - 1, CAP - 1, tl=2, tr=2, br=2)
    span = w - STEM
    for y in range(CAP):
        a = round(y * span / (CAP - 1))
        for x in range(a, a + STEM):
            px.add((x, y))
    # the diagonal fills in the outer corners the stems had cut off: cut them again
    px -= {(0, 0), (1, 0), (0, 1)}
    px -= {(w - 1, CAP - 1), (w - 2, CAP - 1), (w - 1, CAP - 2)}
    return px


def letter_c(w):
    outer = box(0, 0, w - 1, CAP - 1, tl=9, bl=9, tr=2, br=2)
    counter = box(STEM, BAR, w - 1, CAP - 1 - BAR, tl=4, bl=4)
    # short spurs hang from the ends of the arms so the letter reads as C, not as a bracket
    spurs = box(w - STEM, BAR, w - 1, BAR + 7, br=2)
    spurs |= box(w - STEM, CAP - BAR - 8, w - 1, CAP - BAR - 1, tr=2)
    return outer - (counter - spurs)


def letter_e(w):
    px = box(0, 0, STEM - 1, CAP - 1, tl=2, bl=2)
    px |= box(0, 0, w - 1, BAR - 1, tl=2, tr=2, br=2)
    px |= box(0, MID, w - 3, MID + BAR - 1, tr=2, br=2)
    px |= box(0, CAP - BAR, w - 1, CAP - 1, bl=2, tr=2, br=2)
    return px


def letter_l(w):
    px = box(0, 0, STEM - 1, CAP - 1, tl=2, tr=2, bl=2)
    px |= box(0, CAP - BAR, w - 1, CAP - 1, bl=2, tr=2, br=2)
    return px


# The word and each letter's width; gaps are equal, so the word spans 26..285 of the 312
# columns of the two halves together and sits centred on the seam.
WORD = [(letter_p, 25), (letter_a, 29), (letter_n, 27), (letter_a, 29), (letter_c, 25),
        (letter_e, 22), (letter_l, 21), (letter_l, 21), (letter_a, 29)]


def split_row(x):
    """First row of the dark lower part at column x of the whole logo: the split climbs one
    row every 13 columns, 40..29 across the left half and 28..17 across the right."""
    return 40 - x // 13


def rule_pixel(d, x, y):
    """The rule under the word at distance d from its outer end: solid shade 2 in the middle,
    then shade 2 with shade 3 on the odd checker squares, then those shade-3 squares alone, then
    every other one of them at the very end."""
    odd = (x + y) % 2 == 1
    if d >= 44:
        return 2
    if d >= 30:
        return 3 if odd else 2
    if d >= 14:
        return 3 if odd else 0
    return 3 if (x + 3 * y) % 4 == 1 else 0


def logo():
    full = blank(2 * LOGO_W, LOGO_H)
    x0 = FIRST
    for draw, w in WORD:
        for (x, y) in draw(w):
            X = x0 + x
            full[y][X] = 2 if y < split_row(X) else 1
        x0 += w + GAP
    assert x0 - GAP - 1 == LOGO_W + 129, x0
    for y in (56, 57):
        for X in range(2 * LOGO_W):
            d = X if X < LOGO_W else 2 * LOGO_W - 1 - X
            full[y][X] = rule_pixel(d, X, y)
    left = [row[:LOGO_W] for row in full]
    right = [row[LOGO_W:] for row in full]
    return left, right


# ---- floor glow --------------------------------------------------------------------------------

GLOW_W, GLOW_H = 133, 36

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def glow():
    g = blank(GLOW_W, GLOW_H)
    cx, cy = (GLOW_W - 1) / 2, (GLOW_H - 1) / 2
    rx, ry = GLOW_W / 2, GLOW_H / 2
    # (outer radius of the ring, dots out of 16) from the rim inwards; inside the last ring the
    # glow is solid shade 3, and the core carries shade-4 dots, a quarter of them, then half.
    rings = [(1.00, 2), (0.88, 4), (0.76, 8), (0.64, 12)]
    solid, core, heart = 0.52, 0.32, 0.18
    for y in range(GLOW_H):
        for x in range(GLOW_W):
            r = math.hypot((x - cx) / rx, (y - cy) / ry)
            if r > 1.0:
                continue
            # the dither is mirrored about both axes so the oval comes out symmetric
            t = BAYER[min(y, GLOW_H - 1 - y) % 4][min(x, GLOW_W - 1 - x) % 4]
            if r < heart:
                g[y][x] = 4 if t < 8 else 3
            elif r < core:
                g[y][x] = 4 if t < 4 else 3
            elif r < solid:
                g[y][x] = 3
            else:
                level = 0
                for outer, dots in rings:
                    if r <= outer:
                        level = dots
                g[y][x] = 3 if t < level else 0
    return g


# ---- remedy vial -------------------------------------------------------------------------------

VIAL_W, VIAL_H = 81, 105
# The vial leans with its mouth up and to the right; its axis runs two rows down for every
# column left, a slope that keeps the glass edges in clean two-pixel steps. AXIS points from the
# mouth to the closed end, ACROSS to the right-hand wall.
AXIS = (-1 / math.sqrt(5), 2 / math.sqrt(5))
ACROSS = (2 / math.sqrt(5), 1 / math.sqrt(5))
# The vial sits left of its box's middle on purpose: the homeopathy screen drops its resting
# glints in a band left of the box's diagonal, and they must land on the glass.
MOUTH = (56.5, 11.5)   # centre of the mouth
RADIUS = 19            # outer half-width of the tube
LENGTH = 102           # mouth to the tip of the closed end
LIP, LIP_LEN = 2, 3    # the rim stands out this far on each side, this thick
LEVEL = 58             # first row of the remedy; its surface lies level however the vial leans


def vial_frame(x, y):
    """(s, t): pixel (x, y) measured from the mouth's centre along the axis and across it."""
    px, py = x + 0.5 - MOUTH[0], y + 0.5 - MOUTH[1]
    return px * AXIS[0] + py * AXIS[1], px * ACROSS[0] + py * ACROSS[1]


def in_vial(x, y):
    s, t = vial_frame(x, y)
    end = LENGTH - RADIUS  # centre of the rounded end, on the axis
    if 0 <= s <= end and abs(t) <= RADIUS:
        return True
    if s > end and math.hypot(s - end, t) <= RADIUS:
        return True
    if not -LIP_LEN < s < 0.01 or abs(t) > RADIUS + LIP:
        return False
    # the rim's ends are rounded off
    return abs(t) <= RADIUS + LIP - 1 or -LIP_LEN + 1 < s < -1


def vial():
    v = blank(VIAL_W, VIAL_H)
    inside = {(x, y) for y in range(VIAL_H) for x in range(VIAL_W) if in_vial(x, y)}
    for (x, y) in inside:
        edge = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        if edge or vial_frame(x, y)[0] < 0.01:
            v[y][x] = 4  # the glass outline and the rim
        elif y >= LEVEL:
            v[y][x] = 3  # the remedy
        elif y == LEVEL - 1 and not all(in_vial(x + dx, y) for dx in (-2, -1, 1, 2)):
            v[y][x] = 3  # where it meets the glass the remedy's surface creeps up a row
        elif (x % 4, y % 8) in ((0, 0), (2, 4)):
            v[y][x] = 3  # the empty glass, lightly tinted
    # the highlight: a dotted line just inside the left-hand wall, from below the rim to where
    # the closed end starts to round
    for (x, y) in inside:
        s, t = vial_frame(x, y)
        if 5 < s < LENGTH - RADIUS and -RADIUS + 3 <= t < -RADIUS + 4 and y % 2 == 0:
            v[y][x] = 4
    return v


def main():
    left, right = logo()
    write_pic("07-logo-left.pic", 7, left, [
        "Title logo, left half: PANACELLA in block capitals, dark below a slanting split, over",
        "a rule that dissolves toward the outer end. Letters from column 26; rows 56-57 the rule."])
    write_pic("08-logo-right.pic", 8, right, [
        "Title logo, right half: drawn at the screen's centre column, right of the left half.",
        "Letters end at column 129; the rule dissolves toward the right end."])
    write_pic("15-glow.pic", 15, glow(), [
        "Floor glow under the faith-healing armchair: a flat oval of shade-3 dots, sparse at the",
        "rim, solid toward the middle, with a dotted shade-4 core."])
    write_pic("22-vial.pic", 22, vial(), [
        "Remedy vial for the homeopathy screen, drawn on the dark play area: a glass tube leaning",
        "right, closed end rounded at the lower left, bright outline and dotted highlight on the",
        "left, solid remedy below its level surface and lightly tinted empty glass above."])


if __name__ == "__main__":
    main()
