#!/usr/bin/env python3
"""CANCEL & GO BACK ends a download that never finishes, in a real window with real
pointer events.

Runs the program against the local stand-in service with a small generated catalogue:
downloads, presses "GO", takes a picture of the main view, then "RELOAD DATA" and
"DOWNLOAD NEW DATA". From then on curl is a stand-in that logs in and never ends (as a
service that sends a byte a second looks to the program). While that download runs,
"CANCEL & GO BACK" must be drawn beside the inert download button and take a click: the
program ends its child (no child of it is left), removes the partial files, and the main
view comes back with the same picture as before.

Usage: cancel_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/cancel_*.png for a look.
"""
import glob
import os
import shutil
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from input_window_test import DOWNLOAD_AT, find_button_top, offer_shown  # noqa: E402
from window_support import HEIGHT, WIDTH, Failure, Steady, check, eventually, run_test, total  # noqa: E402

# The cancel button's label lies right of the download button's, on the same row.
CANCEL_ROW = (740, 348, WIDTH - 10, 374)
# The main view around the Earth at high orbit, away from the menu and the corners.
CENTRE = (WIDTH // 2 - 200, HEIGHT // 2 - 200, WIDTH // 2 + 200, HEIGHT // 2 + 200)


def dark(c):
    return c is not None and total(c) < 480


def label_ink(shot):
    """The dark pixels of the cancel button's label, or []."""
    return shot.find(*CANCEL_ROW, dark)


def children(pid):
    """Ids of the running processes whose parent is `pid`."""
    out = []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            out.append(int(stat.split("/")[2]))
    return out


def endless_curl(s):
    """A curl first on the program's search path: the real one until the marker file
    exists, then one that writes its login reply and never ends."""
    real = shutil.which("curl", path=s.env.get("PATH"))
    if not real:
        raise Failure("curl is not installed")
    bin_dir = os.path.join(s.tmp, "bin")
    os.makedirs(bin_dir)
    marker = os.path.join(s.tmp, "endless")
    with open(os.path.join(bin_dir, "curl"), "w") as f:
        f.write("#!/bin/sh\n"
                "[ -e '%s' ] || exec '%s' \"$@\"\n"
                "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n"
                "exec sleep 600\n" % (marker, real))
    os.chmod(os.path.join(bin_dir, "curl"), 0o755)
    s.env["PATH"] = bin_dir + os.pathsep + s.env.get("PATH", "")
    return marker


def run(s, args=None):
    s.ensure_display()
    s.make_catalogue(300)
    s.start_service()
    marker = endless_curl(s)
    data = s.prepare_data()
    app = s.start_app(data)
    s.fetch_and_go()

    # The main view at rest, the pointer in a corner.
    s.move(WIDTH - 30, HEIGHT - 30)
    before = s.wait_still("cancel_main_before", CENTRE, 1.5).crop(*CENTRE)

    menu = s.settle("cancel_menu", lambda sh: check(find_button_top(sh, 12, 236, 300, 420) is not None,
                                                    'the menu shows "RELOAD DATA"'), 30)
    reload_btn = find_button_top(menu, 12, 236, 300, 420)
    s.press(reload_btn[0], reload_btn[1], "isReloadDataBtnReleased = 1")
    s.move(WIDTH - 30, HEIGHT - 30)
    offer = s.settle("cancel_offer", lambda sh: check(offer_shown(sh) and len(label_ink(sh)) > 30,
                                                      '"DOWNLOAD NEW DATA" and "CANCEL & GO BACK" offered'), 60)
    ink = label_ink(offer)
    cancel_at = (sum(x for x, _ in ink) // len(ink), sum(y for _, y in ink) // len(ink))

    open(marker, "w").close()
    s.press(*DOWNLOAD_AT, "dl button pressed")
    check(app.wait_for("Child process running...", 30, 2), "the new download's child runs")
    s.move(WIDTH - 30, HEIGHT - 30)
    s.settle("cancel_downloading", lambda sh: check(len(label_ink(sh)) > 30,
                                                    '"CANCEL & GO BACK" is drawn while the download runs'), 30)
    # The download does not end by itself: the child still runs after the picture.
    # The download writes beside the stored documents under temporary names of its own:
    # its partial answer and login reply.
    def parts():
        found = []
        for login in glob.glob(os.path.join(data, ".spaceTrackQuery_SATCAT.json.*.login")):
            found += [p for p in (login, login[:-len(".login")]) if os.path.exists(p)]
        return found
    still = Steady(2.0)
    s.settle("cancel_running", lambda sh: check(still(tuple(children(app.proc.pid))) and children(app.proc.pid),
                                                "the download's child keeps running"), 30)
    check(len(parts()) == 2, "its partial answer and login reply are in the data folder")

    s.press(cancel_at[0], cancel_at[1], "cancel button pressed", timeout=30)
    check(app.wait_for("Download cancelled.", 10), "the click on CANCEL & GO BACK ends the download")
    # The download's own thread ends the child and removes its files.
    check(eventually(lambda: children(app.proc.pid) == []), "no child of the program is left")
    check(eventually(lambda: not parts()), "the partial answer and the login reply are gone")
    s.move(WIDTH - 30, HEIGHT - 30)
    s.settle("cancel_main_after", lambda sh: check(sh.crop(*CENTRE) == before,
                                                   "the main view comes back as it was before RELOAD DATA"), 60)
    check(app.count("Download failed") == 0, "nothing is reported as failed")
    rc = s.stop_app()
    check(rc == 0, "the program ends cleanly on SIGTERM (status %s)" % rc)
    return 0


def main():
    return run_test(run, "lumora-cancel-")


if __name__ == "__main__":
    sys.exit(main())
