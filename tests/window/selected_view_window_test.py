#!/usr/bin/env python3
"""The selected object's view drawn lean (the globe without its back faces, the dot grid's
buffer shown only in its rows of dots, and while the grid and globe stand still the window up
to the orbit kept in a buffer and shown again) shows, pixel for pixel, what it shows when
drawn in full (LUMORA_SELECTED_VIEW=full: every face, the whole grid buffer, everything
drawn every frame).

Runs the program twice against the local stand-in service with the same generated
catalogue and drives both with real pointer events down the rings to one object. The last
ring item is clicked inside the globe's dead zone and the pointer then rests below the
globe, inside it as well, so the globe never turns in either run: its disc is compared
too, with the orbit that passes behind it (hidden by the globe's depths as it is drawn,
before the view is kept) and the card. In the state three screenshots a moment apart tell
the pixels that change by themselves (the pulse); the open control menu with its capture
clock and the frame-rate figure are left out. Every other pixel must be the same in both
runs.

Usage: selected_view_window_test.py --build BUILD_DIR --source SOURCE_DIR [--objects N] [--keep]
Screenshots are left in BUILD_DIR/window-shots/layer_*.png (the differing pixels of a
failed state in layer_<state>_diff.png).
"""
import math
import os
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import HEIGHT, P3, WIDTH, Failure, check, line_run, run_test  # noqa: E402
import numpy as np  # noqa: E402  (window_support has seen to an interpreter that has it)
import layer_window_test as layer  # noqa: E402
import selection_window_test as road_of  # noqa: E402

DEAD_ZONE = road_of.R * 0.125   # half-width of the band round the centre where the globe keeps still
REST = (WIDTH // 2 + 10, HEIGHT - 30)   # below the globe, inside the dead zone
# The globe's disc right of the open menu (its clock ticks) and below the pulsing back
# button: still once the globe is.
GLOBE_BOX = (270, 40, int(WIDTH // 2 + road_of.R + 4), int(HEIGHT // 2 + road_of.R + 4))


def pick_target(recs):
    """A record that the road selects with a click inside the dead zone."""
    counts = layer.launch_counts(recs)
    launches = {}
    for k, r in enumerate(recs):
        launches.setdefault((r["year"], r["num"]), []).append(k)
    for key in sorted(launches, key=lambda k: (-counts[k[0]], k)):
        ks = launches[key]
        if len(ks) != 2 or recs[ks[0]]["letters"][:1] == recs[ks[1]]["letters"][:1]:
            continue
        try:
            road = road_of.drill_down(recs, ks[0])
        except ValueError:
            continue
        L, angles, i = road[-1]
        x, _ = road_of.ring_point(L, angles, i)
        if L == 3 and abs(x - WIDTH // 2) < DEAD_ZONE - 3:
            return ks[0], road
    raise Failure("no record of the generated catalogue is selected inside the dead zone")


def drive(session, run, recs, road, data):
    app = run.start(data)
    session.fetch_and_go()
    check(app.last_value("numResults_SATCAT = ") == str(len(recs)),
          "%s: the program keeps the %d records" % (run.tag, len(recs)))
    session.move(*layer.AWAY)
    session.settle("layer_menu_open_%s" % run.tag, lambda shot: check(
        abs(line_run(shot, range(40, 80), 12, P3) - 238) <= 2, "%s: the menu has opened" % run.tag))
    band_h = float(app.last_value("originalTitleBoxHeight = "))
    session.click(15 + 40, 10 + band_h + (band_h - 27) + 22.5)   # the low-orbit zoom
    session.move(*layer.AWAY)
    session.wait_still("layer_low_%s" % run.tag, layer.REST_BOX)   # the rings are hit only at rest

    words = {0: "Decade clicked. ", 1: "Year clicked. ", 2: "Number ID clicked. ", 3: "Letter ID 1 clicked. "}
    for L, angles, i in road:
        if L > 0:
            check(app.wait_for("isThisFilterAnimationDone = true.", 10, occurrences=L),
                  "%s: ring %d built after the spread" % (run.tag, L))
        session.press(*road_of.ring_point(L, angles, i), words[L])
        if L < 3:
            check(app.wait_for("isThisFilterAnimationDone = true.", 10, occurrences=L + 1),
                  "%s: ring %d's level spread" % (run.tag, L + 1))
            session.move(*layer.AWAY)
    check(app.wait_for("isDataAllocated_TLE = 1", 10), "%s: the single object selected" % run.tag)
    session.move(*REST)
    session.wait_still("layer_selected_%s_globe" % run.tag, GLOBE_BOX)
    run.state("selected_still")
    rc = session.stop_app()
    check(rc == 0, "%s: the program ends cleanly (status %s)" % (run.tag, rc))


def run(session, args):
    session.ensure_display()
    session.make_catalogue(args.objects, 1)
    recs = road_of.kept_records(session.satcat)
    target, road = pick_target(recs)
    print("target %s; rings (ring, item, items) %s" % (recs[target]["id"], [(L, i, len(a) - 1) for L, a, i in road]),
          flush=True)
    session.start_service()
    data = session.prepare_data()
    program = os.path.join(session.build, "lumora")
    lean = layer.Run(session, "lean", program, {})
    full = layer.Run(session, "full", program, {"LUMORA_SELECTED_VIEW": "full"})
    for r in (lean, full):
        drive(session, r, recs, road, data)
    compare(lean.shots["selected_still"], full.shots["selected_still"], session.shots)
    return 0


def compare(lean_shots, full_shots, shots_dir):
    """Every pixel that does not move by itself is equal in both runs, but for one kind of
    difference: the globe is drawn with alpha blending, and where its lit alpha interpolates
    to just under one the face drawn first behind it (a back face in the full run, the
    backdrop in the lean one) shows through by a step of one in a channel."""
    moving = layer.animated(lean_shots) | layer.animated(full_shots)
    a, b = lean_shots[0], full_shots[0]
    w = a.w
    kept = ~moving & ~layer.excluded("selected_still", moving.shape)
    compared = int(kept.sum())
    differ = (a.pixels != b.pixels).any(axis=-1) & kept
    ys, xs = np.ogrid[:a.h, :w]
    on_globe = (xs - WIDTH // 2) ** 2 + (ys - HEIGHT // 2) ** 2 < (road_of.R + 2) ** 2
    step_of_one = np.abs(a.pixels.astype(np.int16) - b.pixels).max(axis=-1) <= 1
    see_through = int((differ & on_globe & step_of_one).sum())
    ys, xs = np.nonzero(differ & ~(on_globe & step_of_one))
    unexplained = list(zip(xs.tolist(), ys.tolist()))
    if unexplained:
        layer.save_diff(os.path.join(shots_dir, "layer_selected_still_diff.png"), a, b, unexplained)
        sample = ["%s %s/%s" % (p, a.px(*p), b.px(*p)) for p in unexplained[:4]]
        print("     %d pixels differ, e.g. %s" % (len(unexplained), "; ".join(sample)))
    print("     %d globe pixels a step of one apart (the face behind showing through)" % see_through)
    check(not unexplained and see_through < 0.01 * math.pi * road_of.R ** 2 and compared > 0.8 * w * a.h,
          "selected, still: %d compared pixels (%d animated left out) are equal in both runs (%d differ)"
          % (compared, moving.sum(), len(unexplained)))


def add_arguments(ap):
    ap.add_argument("--objects", type=int, default=3000)


def main():
    return run_test(run, "lumora-selected-view-", add_arguments)


if __name__ == "__main__":
    sys.exit(main())
