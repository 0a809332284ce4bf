#!/usr/bin/env python3
"""An object whose name is 3,000 characters long, selected and left again through real
clicks.

The same road as selection_window_test.py (download, GO, the low-orbit zoom, the rings
down to one object), with the chosen object renamed in the catalogue the stand-in sends.
The card's title must stay inside the window, right of the control menu, ending at the
right margin; the "< GO BACK" button must be drawn on screen above the title's left edge,
right of the menu, and a click on it must leave the selection.

Usage: long_name_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/long_name_*.png for a look.
"""
import math
import os
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from selection_window_test import CX, CY, R, select_one_object  # noqa: E402
from window_support import HEIGHT, P4, WIDTH, brightness, channel_spread, check, run_test  # noqa: E402

MENU_RIGHT = 10 + 228   # the open control menu's right edge


def is_text(c):
    return c is not None and (brightness(c) > brightness(P4) + 25) & (channel_spread(c) < 20)


def off_globe(p):
    return math.hypot(p[0] - CX, p[1] - CY) > R + 3


def bands(ys):
    """Runs of rows at most two pixels apart, as [first, last]."""
    out = []
    for y in sorted(set(ys)):
        if out and y - out[-1][1] <= 2:
            out[-1][1] = y
        else:
            out.append([y, y])
    return out


def assert_card(shot):
    """The title in the large font right of the menu up to the right margin, and the
    button's box above its left edge. Returns where to click the button."""
    # Right of the menu (its own texts stand left of it); a title running under the menu
    # would show ink from its edge on.
    ink = [p for p in shot.find(MENU_RIGHT + 1, 40, WIDTH, 200, is_text) if off_globe(p)]
    tall = [b for b in bands(y for _, y in ink) if b[1] - b[0] + 1 >= 20]
    check(tall, "the title in the large font (%s)" % bands(y for _, y in ink))
    title = [(x, y) for x, y in ink if tall[0][0] <= y <= tall[0][1]]
    left, right = min(x for x, _ in title), max(x for x, _ in title)
    check(MENU_RIGHT + 5 < left < MENU_RIGHT + 60, "the title starts right of the menu (ink from x=%d)" % left)
    check(abs(right - (WIDTH - 15)) <= 6, "the title ends at the right margin (ink to x=%d)" % right)

    # The button's outline: columns above the title with a long vertical run of grey.
    above = [p for p in shot.find(MENU_RIGHT + 3, 8, WIDTH, tall[0][0] - 2, lambda c: brightness(c) > 75)
             if off_globe(p)]
    columns = {}
    for x, y in above:
        columns.setdefault(x, []).append(y)
    sides = sorted(x for x, ys in columns.items() if len(ys) >= 14)
    check(len(sides) >= 2 and 40 < sides[-1] - sides[0] < 200,
          "the \"< GO BACK\" button's box on screen above the title (sides at %s)" % sides)
    check(abs(sides[0] - (left - 5)) <= 8, "the button starts at the title's left edge less its padding"
          " (%d, title ink from %d)" % (sides[0], left))
    ys = columns[sides[0]]
    return (sides[0] + sides[-1]) / 2, (min(ys) + max(ys)) / 2


def run(session, args=None):
    name = ("VERY LONG NAME " * 200)[:3000]
    app, rec, road, orbit, elements = select_one_object(session, name)
    check(app.last_value("satInfo[0] = ") == name, "the card is made for the whole name")

    session.move(CX + 10, HEIGHT - 30)   # in the globe's dead zone: the picture keeps still
    found = []
    session.settle("long_name_selected", lambda s: found.append(assert_card(s)))
    bx, by = found[-1]
    session.press(bx, by, "Sat deselected.")
    check(True, "\"< GO BACK\" leaves the selection (Sat deselected.)")
    rc = session.stop_app()
    check(rc == 0, "the program ends cleanly on SIGTERM (status %s)" % rc)
    return 0


def main():
    return run_test(run, "lumora-long-name-")


if __name__ == "__main__":
    sys.exit(main())
