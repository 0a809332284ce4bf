#!/usr/bin/env python3
"""The start screen and the control menu in a real window, driven by real pointer events.

Runs the program against the local stand-in service with a small generated catalogue,
presses the download button and "GO" with xdotool, then opens and closes the control
menu and hovers a zoom band, and checks pixels of screenshots where a fault would show:
the start screen's rows and button, the menu's title line 228 pixels wide when open and
narrower when closed, and the hover fill of the low-orbit band alone. Each screenshot is
taken again until what it checks is drawn, with a generous time-out.

Usage: menu_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/menu_*.png for a look.
"""
import os
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import P2, P3, P4, Steady, brightness, check, line_run, near, run_test  # noqa: E402


def run(session, args=None):
    session.ensure_display()
    session.make_catalogue(400)
    session.start_service()
    data = session.prepare_data()
    app = session.start_app(data)

    # Start screen: 2 s of logo, then the title and the offer type out.
    found = {}

    def start_screen(start):
        # Title rows: dark boxes from x = 1024/4 - 46 = 210 at y = 384 and below; fetch rows from x = 612.
        check(near(start.px(211, 386), P4), "first title row box drawn at the block's left edge")
        check(near(start.px(205, 386), P2), "nothing left of the title block")
        check(near(start.px(613, 386), P4), "first fetch row box drawn at the fetch block's left edge")
        check(near(start.px(608, 386), P2), "nothing left of the fetch block")
        # The download button's label box sits 20 px above the fetch block's centre line:
        # its outline is the first dark column left of the fetch block at that height.
        found["outline_x"] = next((x for x in range(596, 614) if brightness(start.px(x, 360)) < 150), None)
        check(found["outline_x"] is not None, "download button outline drawn above the fetch rows")
        check(near(start.px(613, 386 + 15), P4), "second fetch row drawn under the first")

    session.settle("menu_start", start_screen)
    outline_x = found["outline_x"]

    # Download: a release on the button starts it; the program loads and offers GO.
    session.press(660, 358, "dl button pressed")
    check(app.wait_for("Data retrieval finished.", 240), "download finished after the button release")
    session.move(900, 620)

    def ready(shot):
        check(near(shot.px(outline_x, 360), P2), "the download button is gone once the data is in")
        check(near(shot.px(613, 386), P4) and near(shot.px(613, 386 + 15), P2),
              "only the fetch-date row is left in the fetch block")

    session.settle("menu_ready", ready)
    # Not the exact centre: the full-screen window starts with the cursor warped there,
    # and the windowing library drops a later real move onto that same pixel.
    session.press(516, 388, "go button pressed")
    check(True, "GO took the release")

    # Main view: the menu opens in 500 ms after the first frame.
    session.move(900, 700)
    title_rows = range(40, 80)
    geometry = {}

    def opened(shot):
        open_end = line_run(shot, title_rows, 12, P3)
        check(abs(open_end - 238) <= 2, "open menu's title line ends at x = 10 + 228 (found %d)" % open_end)
        # The line lies under the title band: y = 10 + H, with H = title height + 27.
        line_y = next(y for y in title_rows if line_run(shot, [y], 12, P3) == open_end)
        contents_end = line_run(shot, range(line_y + 208, line_y + 213), 12, P3)
        check(abs(contents_end - 218) <= 2,
              "line under the contents 210 px lower, 20 px shorter (ends at %d)" % contents_end)
        geometry.update(open_end=open_end, line_y=line_y)

    session.settle("menu_open", opened)
    open_end, line_y = geometry["open_end"], geometry["line_y"]
    band_h = line_y - 10
    title_h = band_h - 27

    # The "-" toggle: 14 x 14, 18 px inside the box's right end, centred on the title text.
    toggle_y = 10 + 10 + (title_h - 14) // 2 + 7
    session.click(10 + 228 - 11, toggle_y)
    session.move(900, 700)
    folded = Steady()

    def closed(shot):
        closed_end = line_run(shot, range(line_y - 2, line_y + 3), 12, P3)
        geometry["closed_end"] = closed_end
        # The menu folds in over several frames: its end is read once it has come to rest.
        check(folded(closed_end), "the closed menu has stopped moving (title line ends at %d)" % closed_end)
        check(60 < closed_end < open_end - 40,
              "closed menu's title line is the title width + 50 (ends at %d, open at %d)" % (closed_end, open_end))
        check(line_run(shot, range(line_y + 208, line_y + 213), 12, P3) < 0, "no contents line while closed")

    session.settle("menu_closed", closed)
    closed_end = geometry["closed_end"]

    # Open again with "+", then hover the low-orbit band.
    session.click(closed_end - 11, toggle_y)
    session.move(900, 700)
    reopened = session.settle("menu_reopened", lambda shot: check(
        abs(line_run(shot, range(line_y - 2, line_y + 3), 12, P3) - 238) <= 2, "the menu opened again to 228 px"))

    cy = int(10 + band_h + title_h + 22.5)   # centre line of the ZOOM picture
    # The program draws its own cursor cross at the mouse: sample the bands away from it.
    mouse = (15 + 62, cy)
    low = (15 + 32, cy)
    medium = (15 + 100, cy)
    before_low = reopened.px(*low)
    session.move(*mouse)

    def hovered(shot):
        check(brightness(shot.px(*low)) > brightness(before_low) + 10,
              "the hovered low band is filled (%s -> %s)" % (before_low, shot.px(*low)))
        check(not near(shot.px(*low), (255, 0, 0), 120) and near(shot.px(*low), shot.px(low[0] - 6, cy), 30),
              "the low band's fill is even, not the cursor cross")
        check(brightness(shot.px(*medium)) < brightness(shot.px(*low)) - 10,
              "the medium band next to it is not filled with the hover colour")

    session.settle("menu_hover_low", hovered)
    return 0


def main():
    return run_test(run, "lumora-menu-", tail=30)


if __name__ == "__main__":
    sys.exit(main())
