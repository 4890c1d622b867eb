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


# The word and each letter's width, with the first row of its dark lower part. Gaps are equal;
# the word spans 26..285 of the 312 columns of the two halves together. The C's upright stroke
# ends at column 155, left of the seam, so the seam falls inside the C's open side and every
# letter lies wholly in one half.
WORD = [(letter_p, 22, 40), (letter_a, 29, 37), (letter_n, 27, 34), (letter_a, 29, 31),
        (letter_c, 25, 29), (letter_e, 23, 27), (letter_l, 22, 24), (letter_l, 22, 21),
        (letter_a, 29, 17)]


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
    """The split between the light upper and dark lower part is level within each letter and
    steps up between letters, left to right (rows 40..29 in the left half, 26..17 in the
    right), so it never notches a stroke."""
    full = blank(2 * LOGO_W, LOGO_H)
    x0 = FIRST
    for draw, w, split in WORD:
        for (x, y) in draw(w):
            full[y][x0 + x] = 2 if y < split else 1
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

# 8 x 8 ordered-dither thresholds: 64 levels, so a density that falls smoothly comes out as
# smooth steps, not as rings.
BAYER8 = [[0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
          [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
          [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
          [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21]]

GLOW_SOLID = 0.5  # inside this share of the radius the glow is solid shade 3
GLOW_RIM = 0.05   # share of dots lit at the rim, so the oval still touches its box
GLOW_CORE = 0.4   # shade-4 dots appear inside this share of the radius ...
GLOW_PEAK = 0.55  # ... thickening to this share of the pixels at the centre


def glow_density(r):
    """Share of pixels lit at relative radius r: 1 inside GLOW_SOLID, falling as a smooth curve
    to GLOW_RIM at the rim."""
    if r <= GLOW_SOLID:
        return 1.0
    f = (1 - r) / (1 - GLOW_SOLID)
    return GLOW_RIM + (1 - GLOW_RIM) * f * f * (3 - 2 * f)


def glow():
    g = blank(GLOW_W, GLOW_H)
    cx, cy = (GLOW_W - 1) / 2, (GLOW_H - 1) / 2
    rx, ry = GLOW_W / 2, GLOW_H / 2
    for y in range(GLOW_H):
        for x in range(GLOW_W):
            r = math.hypot((x - cx) / rx, (y - cy) / ry)
            if r > 1.0:
                continue
            # One threshold grid laid over the whole oval, never mirrored, so no seam shows
            # along its middle row or column.
            t = (BAYER8[y % 8][x % 8] + 0.5) / 64
            core = GLOW_PEAK * max(0.0, 1 - r / GLOW_CORE) ** 0.7
            if t < core:
                g[y][x] = 4
            elif t < glow_density(r):
                g[y][x] = 3
    # The dither leaves the rim too sparse to be sure of a dot on every edge of the box: light
    # the four tips where the oval meets it.
    mx, my = GLOW_W // 2, GLOW_H // 2
    tips = ((mx, 0), (mx, GLOW_H - 1), (0, my), (GLOW_W - 1, my))
    for x, y in tips:
        g[y][x] = 3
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
LIP = 2                # the rim stands out this far beyond the wall on each side
RIM_C, RIM_S = -1, 1.4 # the mouth's opening: its centre along the axis and half its depth
LEVEL = 58             # first row of the remedy; its surface lies level however the vial leans
# Dots tinting the empty glass lie on a lattice of the tube's own axes (its two integer steps
# are perpendicular, one along the axis and one across), so they run in lines with the tube.
DOT_ALONG, DOT_ACROSS = (-3, 6), (4, 2)
DOT_ORIGIN = (50, 22)
# The highlight: a few dashes just inside the left wall, at these distances along the axis.
HIGHLIGHT_T = -RADIUS + 6.5
HIGHLIGHT_S = ((9, 34), (40, 54), (59, 64))


def vial_frame(x, y):
    """(s, t): pixel (x, y) measured from the mouth's centre along the axis and across it."""
    px, py = x + 0.5 - MOUTH[0], y + 0.5 - MOUTH[1]
    return px * AXIS[0] + py * AXIS[1], px * ACROSS[0] + py * ACROSS[1]


def rim_ring(s, t):
    """0 outside the rim, 1 on it, 2 in the open mouth it surrounds. The rim is a thick ring
    seen a little from above: a rounded slab round the mouth, with the opening an ellipse."""
    d = s - RIM_C
    if (d / RIM_S) ** 2 + (t / (RADIUS - 2)) ** 2 < 1:
        return 2
    return 1 if (d / (RIM_S + 1.5)) ** 4 + (t / (RADIUS + LIP)) ** 4 <= 1 else 0


def in_vial(x, y):
    s, t = vial_frame(x, y)
    end = LENGTH - RADIUS  # centre of the rounded end, on the axis
    if 0 <= s <= end and abs(t) <= RADIUS:
        return True
    if s > end and math.hypot(s - end, t) <= RADIUS:
        return True
    return rim_ring(s, t) > 0


def vial():
    v = blank(VIAL_W, VIAL_H)
    inside = {(x, y) for y in range(VIAL_H) for x in range(VIAL_W) if in_vial(x, y)}

    def touches(x, y, group):
        return any((x + dx, y + dy) in group for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    outline = {(x, y) for (x, y) in inside if not all(
        (x + dx, y + dy) in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}
    rim = {(x, y) for (x, y) in inside if rim_ring(*vial_frame(x, y)) > 0}
    mouth = {(x, y) for (x, y) in rim if rim_ring(*vial_frame(x, y)) == 2}
    body = inside - outline - rim
    # The glass has thickness: a shade-3 inner edge runs along the outline above the remedy.
    inner = {(x, y) for (x, y) in body if touches(x, y, outline | (rim - mouth))}
    inner |= {(x, y) for (x, y) in body if touches(x, y, inner) and y < LEVEL - 4}
    dots = set()
    for i in range(-30, 30):
        for j in range(-30, 30):
            x = DOT_ORIGIN[0] + i * DOT_ALONG[0] + j * DOT_ACROSS[0]
            y = DOT_ORIGIN[1] + i * DOT_ALONG[1] + j * DOT_ACROSS[1]
            # kept clear of the inner edge, so they read as tint in the glass, not grit on it
            if (x, y) in body and not any((x + dx, y + dy) in inner or (x + dx, y + dy) in
                                          outline for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                dots.add((x, y))
    for (x, y) in inside:
        if (x, y) in mouth:
            v[y][x] = 0  # the open mouth: the dark play area shows through it
        elif (x, y) in outline or (x, y) in rim:
            v[y][x] = 4  # the glass outline and the rim's ring
        elif y >= LEVEL or (x, y) in inner:
            v[y][x] = 3  # the remedy, and the inner edge of the glass
        elif y == LEVEL - 1 and not all(in_vial(x + dx, y) for dx in (-2, -1, 1, 2)):
            v[y][x] = 3  # where it meets the glass the remedy's surface creeps up a row
        elif (x, y) in dots:
            v[y][x] = 3  # the empty glass, lightly tinted
    # The remedy's surface catches the light from the left: a bright line up to the middle.
    row = sorted(x for (x, y) in body if y == LEVEL)
    for x in row:
        if x < (row[0] + row[-1]) / 2 - 1 and (x, LEVEL) not in inner:
            v[LEVEL][x] = 4
    # The highlight: a few long dashes along the left wall, below the rim. Each dash steps
    # one column left or right on every row, never straight down, so its pixels touch only
    # corner to corner: a continuous streak that stays one pixel thin.
    for a, b in HIGHLIGHT_S:
        for y in range(VIAL_H):
            # where the line at HIGHLIGHT_T crosses row y, and how far along the axis that is
            cy = y + 0.5 - MOUTH[1]
            cx = (HIGHLIGHT_T - cy * ACROSS[1]) / ACROSS[0]
            if not a <= cx * AXIS[0] + cy * AXIS[1] <= b:
                continue
            x = math.floor(cx + MOUTH[0] - 0.5)
            if (x + y) % 2:
                x += 1 if cx + MOUTH[0] - 0.5 - x > 0.5 else -1
            if (x, y) in body and 4 not in (v[y - 1][x], v[y + 1][x]):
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
        "right, closed end rounded at the lower left, open mouth in a rim ring, bright outline",
        "with a shaded inner edge, a highlight of a few dashes on the left, solid remedy below a",
        "bright surface line, and empty glass above tinted by dots in lines along the tube."])


if __name__ == "__main__":
    main()
