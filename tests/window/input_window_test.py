#!/usr/bin/env python3
"""Clicks under a resting pointer, in a real window with real pointer events.

A button that appears under a pointer that does not move must take a click: the program
decides a release by where it happens, not by the last mouse move. Runs the program
against the local stand-in service with a small generated catalogue:

1. As soon as the window shows, the pointer moves to where "FETCH SATELLITE DATA" will
   be drawn; once the button shows, one click without a move starts the download.
2. During the download the pointer moves into the place of the "GO" circle, which is
   not drawn yet; once it shows, one click without a move goes to the main view.
3. "RELOAD DATA", then the pointer moves at once to where "DOWNLOAD NEW DATA" will be
   typed out again; once it shows, one click without a move starts a new download.

Every wait is for a log line or for pixels of a screenshot. Screenshots are left in
BUILD_DIR/window-shots/input_*.png for a look.

Usage: input_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb.
"""
import os
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import HEIGHT, P2, P3, P4, WIDTH, check, near, run_test, total, true_runs  # noqa: E402

DOWNLOAD_AT = (660, 360)   # inside the download button of both offers
GO_AT = (530, 396)         # inside the GO circle, away from its centre pixel


def dark(c):
    return c is not None and total(c) < 360


def start_screen(shot):
    """The start screen's light backdrop is up (the window is mapped and drawing)."""
    return near(shot.px(20, 400), P2) and near(shot.px(WIDTH - 20, 100), P2)


def offer_shown(shot):
    """The start screen with the download button's dark label box drawn."""
    return start_screen(shot) and shot.count(600, 350, 780, 372, dark) > 60


def go_shown(shot):
    """The GO disc is drawn (dark, not the start screen's light backdrop) around GO_AT."""
    return start_screen(shot) and sum(1 for dx in (-20, 0, 20) for dy in (-20, 0, 20)
               if near(shot.px(GO_AT[0] + dx, GO_AT[1] + dy), P4, 60)) >= 6


def find_button_top(shot, x0, x1, y0, y1):
    """The middle of a button found by the top edge of its grey outline (a run of at
    least 40 pixels ended by another pixel inside [x0, x1)); (x, y) inside it, or None."""
    grey, bx, by = shot.mask(x0, y0, x1, y1, lambda c: near(c, P3, 20))
    for row, start, end in zip(*true_runs(grey)):
        run = end - start
        if run >= 40 and end < grey.shape[1]:
            return int(bx + end - run // 2), int(by + row + 8)
    return None


def click_in_place(s, app, line, timeout=5.0):
    """One click where the pointer rests, then the log line it must bring."""
    seen = app.count(line)
    s.xdo("click", 1)
    check(app.wait_for(line, timeout, seen + 1), "a click without a move gives %r" % line)


def run(s, args=None):
    s.ensure_display()
    s.make_catalogue(300)
    s.start_service()
    data = s.prepare_data()

    # 1. The pointer goes to its place as soon as the program has set up (its window
    #    exists then, and the title takes two seconds before it types), and the button is
    #    typed out under it. On a machine too busy for that to hold (the button is already
    #    there on the first picture), the program starts again: the case needs the
    #    pointer to arrive first.
    for attempt in range(4):
        app = s.start_app(data)
        check(app.wait_for("originalTitleBoxHeight = ", 60), "the program starts")
        s.move(*DOWNLOAD_AT, settle=0)
        if not offer_shown(s.shot("input_waiting")):
            break
        s.stop_app()
    else:
        check(False, "the pointer waits before the button is drawn (in one of four starts)")
    check(True, "the pointer waits before the button is drawn")
    s.settle("input_start", lambda sh: check(start_screen(sh), "the start screen shows"), 30)
    s.settle("input_fetch", lambda sh: check(offer_shown(sh), '"FETCH SATELLITE DATA" is drawn under the resting pointer'),
             30)
    click_in_place(s, app, "dl button pressed")

    # 2. GO appears where the pointer waits.
    s.move(*GO_AT)
    check(app.wait_for("Data retrieval finished.", 60), "the download finishes")
    s.settle("input_go", lambda sh: check(go_shown(sh), '"GO" is drawn under the resting pointer'), 10)
    click_in_place(s, app, "go button pressed")
    check(app.wait_for("Satellite data allocated internally.", 10), "the main view fills its records")

    # 3. RELOAD DATA, then DOWNLOAD NEW DATA typed out under the pointer.
    s.move(WIDTH - 60, HEIGHT - 60)
    menu = s.settle("input_menu", lambda sh: check(find_button_top(sh, 12, 236, 300, 420) is not None,
                                                   'the menu shows "RELOAD DATA"'), 10)
    reload_btn = find_button_top(menu, 12, 236, 300, 420)
    s.press(reload_btn[0], reload_btn[1], "isReloadDataBtnReleased = 1")
    s.move(*DOWNLOAD_AT, settle=0)
    s.settle("input_download_new",
             lambda sh: check(offer_shown(sh), '"DOWNLOAD NEW DATA" is drawn under the resting pointer'), 30)
    click_in_place(s, app, "dl button pressed")
    s.shot("input_downloading")
    check(app.wait_for("Data retrieval finished.", 60, 2), "the new download finishes")
    return 0


def main():
    return run_test(run, "lumora-input-")


if __name__ == "__main__":
    sys.exit(main())
