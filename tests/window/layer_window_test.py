#!/usr/bin/env python3
"""The main view with its static layer in a frame buffer shows, pixel for pixel, what it
shows when the layer is drawn in every frame.

Runs the program twice against the local stand-in service with the same generated
catalogue: first as it is, then with LUMORA_LAYER_CACHE=0 (the static layer, and with an
object selected the globe layer, drawn straight into the window in every frame), and
drives both through the same states with real pointer events: the catalogue at the high-
orbit zoom the main view starts with (the Moon's circle at its sides) and at the low-
orbit zoom, a hovered decade, the medium-orbit zoom after its tween (with a screenshot
during the tween to look at), the rings of a chosen decade, year and launch (selected
rings drawn translucent, with fewer and with more than eight items), one object selected
(the pointer still in the globe's dead zone, so the globe layer is kept), and with it
still selected the medium-orbit zoom chosen in the menu, the pointer left of the dead
zone (the globe turns, the grid scrolls: the globe layer's picture changes in every
frame). In every state three screenshots a moment apart tell the pixels that change by
themselves (the rings' pulse, the dot grid, the turning globe); the control menu with
its capture clock and the frame-rate figure are left out as well, with an object
selected the globe's disc (its turn differs between runs), and in the turning state the
grid's rows of dots and the rows the orbit sweeps. Every other pixel must be the same in
both runs, and in the turning state the globe's disc must change among the screenshots
of each run: a kept layer that shows a stale picture while only the globe moves stands
still there.

With --reference-build DIR the second run is DIR's program (as it is) instead: the same
comparison against another version of the program, e.g. the one before a change.

With --busiest-year the road goes into the year with the most launch numbers and chooses
one of them, so that its launch ring (some 230 items with the default catalogue size of
the program's own benchmarks, --objects 33000) is shown without and with a selection.

Usage: layer_window_test.py --build BUILD_DIR --source SOURCE_DIR [--reference-build DIR]
       [--objects N] [--busiest-year] [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/layer_*.png, and the differing pixels of a failed state in
layer_<state>_diff.png.
"""
import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import (HEIGHT, P3, RED, WIDTH, Failure, Program, check, dilate, line_run, near,  # noqa: E402
                            run_test)
import numpy as np  # noqa: E402  (window_support has seen to an interpreter that has it)
import selection_window_test as road_of  # noqa: E402

# Left out of the comparison: the open control menu (its capture date and clock differ
# between runs) and the frame-rate figure at the bottom left.
EXCLUDED = [(0, 0, 262, 390), (0, HEIGHT - 20, 62, HEIGHT)]
AWAY = (900, 700)   # off the rings, the menu and the item-info bar
# Right of the Earth at every zoom, clear of the pointer, the pulsing controls and the
# frame rate: lines and zones that a zoom tween, a hover or a filter step move.
REST_BOX = (880, 150, 1020, 620)
ANIMATION_SPAN = 0.7   # seconds of screenshots per state: the pulse moves within them


# With an object selected the globe is drawn over the layer, turned by wherever the mouse
# went in each run: its disc is left out of those states, at the zoom of each.
MEDIUM_KM_PER_PX = 90.0
GLOBE_R = {"selected": road_of.R + 3, "selected_medium_zoom": road_of.f32(6371.0 / MEDIUM_KM_PER_PX) + 3}
# Left of the globe's dead zone, below the menu: the globe turns and the dot grid scrolls.
TURNING = (150, 600)
# The state in which they do: the grid's rows of dots (every DOT_SPACING pixels from the top)
# lie at other places in each run and are left out with the disc.
MOVING_GLOBE = "selected_medium_zoom"
DOT_SPACING = 30


def disc(name, shape, margin=0):
    """The pixels of the screen (an array of `shape`) inside the globe's disc of state
    `name`, less `margin`: a mask."""
    r = GLOBE_R[name] - margin
    ys, xs = np.ogrid[:shape[0], :shape[1]]
    return (xs - WIDTH // 2) ** 2 + (ys - HEIGHT // 2) ** 2 < r ** 2


def excluded(name, shape, orbit_rows=0):
    """The pixels of the screen left out of the comparison of state `name`: a mask."""
    out = np.zeros(shape, dtype=bool)
    if name in GLOBE_R:
        out |= disc(name, shape)
    if name == MOVING_GLOBE:
        ys = np.arange(shape[0])
        out[(np.abs((ys + DOT_SPACING // 2) % DOT_SPACING - DOT_SPACING // 2) <= 2)
            | (np.abs(ys - HEIGHT // 2) <= orbit_rows)] = True
    for x0, y0, x1, y1 in EXCLUDED:
        out[y0:y1, x0:x1] = True
    return out


class Run:
    """One program through the states; per state, three screenshots."""

    def __init__(self, session, tag, program, env):
        self.session, self.tag, self.program, self.env = session, tag, program, env
        self.shots = {}
        self.orbit_rows = 0   # half the height of the band the turning orbit sweeps

    def start(self, data):
        s = self.session
        env = dict(s.env, LUMORA_DATA=data, **self.env)
        proc = s.start("lumora-" + self.tag, ["stdbuf", "-oL", self.program], cwd=data, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        s.app = Program(proc)
        return s.app

    def state(self, name, at_rest=True):
        """The picture of a state once it is at rest (unless the caller waited otherwise), as
        screenshots over at least ANIMATION_SPAN seconds: what differs among them moves (the
        pulse) and is not compared."""
        if at_rest:
            self.session.wait_still("layer_%s_%s_rest" % (name, self.tag), REST_BOX)
        shots, first = [], time.time()
        while len(shots) < 3 or time.time() - first < ANIMATION_SPAN:
            shots.append(self.session.shot("layer_%s_%s_%d" % (name, self.tag, len(shots))))
        self.shots[name] = shots


def drive(session, run, recs, road, data):
    """The same road for every run: the states of the comparison, in order."""
    app = run.start(data)
    session.fetch_and_go()
    check(app.last_value("numResults_SATCAT = ") == str(len(recs)),
          "%s: the program keeps the %d records" % (run.tag, len(recs)))
    # The zoom bands of the menu (open 500 ms after the first main-view frame) lie right of
    # the planet picture centred at (15, zoom_y): low, medium and high from the inside out.
    session.move(*AWAY)
    session.settle("layer_menu_open_%s" % run.tag, lambda shot: check(
        abs(line_run(shot, range(40, 80), 12, P3) - 238) <= 2, "%s: the menu has opened" % run.tag))
    band_h = float(app.last_value("originalTitleBoxHeight = "))
    zoom_y = 10 + band_h + (band_h - 27) + 22.5
    low, medium = (15 + 40, zoom_y), (15 + 104, zoom_y)
    session.move(*AWAY)
    run.state("high_zoom")   # where the main view starts: the Moon's apogee circle shows at its sides
    session.click(*low)
    session.move(*AWAY)
    run.state("unfiltered")

    L, angles, i = road[0]
    session.move(*road_of.ring_point(L, angles, i))
    run.state("decade_hovered")

    # Out to the medium zoom (a look at a frame of its tween) and back.
    session.click(*medium)
    session.move(*AWAY)
    session.shot("layer_zoom_tween_%s" % run.tag)
    run.state("medium_zoom")
    session.click(*low)
    session.move(*AWAY)
    session.wait_still("layer_low_again_%s" % run.tag, REST_BOX)   # the rings are hit only at rest

    words = {0: "Decade clicked. ", 1: "Year clicked. ", 2: "Number ID clicked. ", 3: "Letter ID 1 clicked. "}
    names = {0: "year_ring", 1: "launch_ring", 2: "letter_ring", 3: "selected"}
    if len(road) == 2:
        # Any launch of the busiest year's ring, left of the centre: its letter ring follows.
        r2 = int(road_of.R - 150) + 35
        road = road + [(2, None, (WIDTH // 2 - r2, HEIGHT // 2 + 20))]
    for L, angles, i in road:
        if L > 0:
            check(app.wait_for("isThisFilterAnimationDone = true.", 10, occurrences=L),
                  "%s: ring %d built after the spread" % (run.tag, L))
        session.press(*(road_of.ring_point(L, angles, i) if angles else i), words[L])
        if L == 3:
            check(app.wait_for("isDataAllocated_TLE = 1", 10), "%s: the single object selected" % run.tag)
            session.move(WIDTH // 2 + 10, HEIGHT - 30)   # below the globe, in its dead zone: it keeps still
        else:
            check(app.wait_for("isThisFilterAnimationDone = true.", 10, occurrences=L + 1),
                  "%s: ring %d's level spread" % (run.tag, L + 1))
            session.move(*AWAY)
        run.state(names[L])
        if L == 3:
            zoom_out_selected(session, run, app, medium, zoom_y)
    rc = session.stop_app()
    check(rc == 0, "%s: the program ends cleanly (status %s)" % (run.tag, rc))


def zoom_out_selected(session, run, app, medium, zoom_y):
    """With the object selected, the medium-orbit zoom through the menu: the kept globe layer
    shows another globe, orbit and zone discs. The pointer then waits left of the globe's dead
    zone, so the globe turns and the grid scrolls: a layer that keeps its picture while only
    they change stands still on screen."""
    # The menu names the zoom it is at once the tween has ended (and the hovered band while
    # the pointer is on one: the cursor cross at TURNING shows that the pointer has left it).
    # "ZOOM: MEDIUM EARTH ORBIT" runs on where "ZOOM: LOW EARTH ORBIT" has ended.
    label_tail = (195, int(zoom_y - 34), 235, int(zoom_y - 18))

    def zoomed(shot):
        check(shot.near_any(*TURNING, lambda c: near(c, RED)), "%s: the pointer has left the menu" % run.tag)
        check(shot.count(*label_tail, lambda c: near(c, P3)) > 10,
              "%s: the selected view has zoomed out to medium orbit" % run.tag)

    deadline = time.time() + 60
    while True:
        # A click the menu missed is made again; one more on the medium band changes nothing.
        session.click(*medium)
        session.move(*TURNING)
        try:
            session.settle("layer_selected_zooming_%s" % run.tag, zoomed, timeout=5)
            break
        except Failure:
            if time.time() > deadline:
                raise
    run.state(MOVING_GLOBE, at_rest=False)
    # The orbit turns with the globe about the vertical: it and its labels stay within the rows
    # its inclination lifts the apogee above and below the centre (text some 13 pixels high).
    apogee, inclination = float(app.last_value("apogee = ")), float(app.last_value("inclination = "))
    r_apogee = road_of.f32(6371.0 / MEDIUM_KM_PER_PX) + apogee / MEDIUM_KM_PER_PX
    run.orbit_rows = r_apogee * abs(math.sin(math.radians(inclination))) + 20


def launch_counts(recs):
    years = {}
    for r in recs:
        years.setdefault(r["year"], set()).add(r["num"])
    return {y: len(n) for y, n in years.items()}


def pick_target(recs):
    """A record alone in its first-letter item, in the year with the most launches whose
    rings this test can work out (rings with items narrower than a degree are widened by
    the program), so the launch ring has many items."""
    counts = launch_counts(recs)
    launches = {}
    for k, r in enumerate(recs):
        launches.setdefault((r["year"], r["num"]), []).append(k)
    for year in sorted(counts, key=lambda y: -counts[y]):
        for key in sorted(k for k in launches if k[0] == year):
            ks = launches[key]
            if len(ks) != 2 or recs[ks[0]]["letters"][:1] == recs[ks[1]]["letters"][:1]:
                continue
            try:
                return ks[0], road_of.drill_down(recs, ks[0])
            except ValueError:
                break   # this year's launch ring has narrow items: the next year
    raise Failure("no launch in the generated catalogue suits the test")


def busiest_year_road(recs):
    """The decade and year items of the year with the most launch numbers."""
    counts = launch_counts(recs)
    year = max(counts, key=lambda y: (counts[y], y))
    first = min(k for k, r in enumerate(recs) if r["year"] == year)
    road, seen = [], set()
    # drill_down works out rings 0 and 1 before it may fail on a narrow launch item.
    try:
        road = road_of.drill_down(recs, first)[:2]
    except ValueError:
        dec_angles, dec_starts = road_of.decade_ring(recs)
        i0 = max(i for i in range(1, len(dec_starts)) if dec_starts[i - 1] <= first)
        road = [(0, dec_angles, i0)] + year_item(recs, dec_starts[i0 - 1], dec_starts[i0], first)
    return year, counts[year], road


def year_item(recs, start, end, target):
    """Ring 1 of the decade of records start .. end - 1, as the program builds it."""
    dec = list(range(start, end))
    angles, starts = road_of.year_ring(recs, dec)
    i1 = max(i for i in range(1, len(starts)) if starts[i - 1] <= target - dec[0])
    return [(1, angles, i1)]


def animated(shots):
    """Pixels that differ among the screenshots of one state of one run: a mask of the screen."""
    first = shots[0].pixels
    out = np.zeros(first.shape[:2], dtype=bool)
    for other in shots[1:]:
        out |= (other.pixels != first).any(axis=-1)
    return out


def compare(name, a_shots, b_shots, shots_dir, tags, orbit_rows):
    a_moving, b_moving = animated(a_shots), animated(b_shots)
    # A faint edge of what moves (the pulse's text) can round to one value in every screenshot
    # of a run: the neighbours of moving pixels are left out with them (counted off the
    # screen's edges too).
    grown = dilate(a_moving | b_moving, 1)
    moving = grown[1:-1, 1:-1]
    a, b = a_shots[0], b_shots[0]
    w = a.w
    kept = ~moving & ~excluded(name, moving.shape, orbit_rows)
    ys, xs = np.nonzero((a.pixels != b.pixels).any(axis=-1) & kept)
    diff = list(zip(xs.tolist(), ys.tolist()))
    compared = int(kept.sum())
    if diff:
        save_diff(os.path.join(shots_dir, "layer_%s_diff.png" % name), a, b, diff)
        sample = ["%s %s/%s" % (p, a.px(*p), b.px(*p)) for p in diff[:4]]
        print("     %s: %d pixels differ in (%d,%d)-(%d,%d), e.g. %s"
              % (name, len(diff), xs.min(), ys.min(), xs.max(), ys.max(), "; ".join(sample)))
    if name == MOVING_GLOBE:
        # The globe turns in both runs: its disc changes among the screenshots of each (a layer
        # kept while only the turn changes would hold it still).
        inner = disc(name, moving.shape, margin=6)
        for tag, run_moving in ((tags[0], a_moving), (tags[1], b_moving)):
            turned = int((inner & run_moving).sum())
            check(turned > 0.5 * inner.sum(), "%s: the globe turns on screen in the %s run (%d of %d disc pixels change)"
                  % (name, tag, turned, inner.sum()))
    check(not diff and compared > (0.35 if name in GLOBE_R else 0.8) * w * a.h,
          "%s: %d compared pixels (%d animated left out) are equal in both runs (%d differ)"
          % (name, compared, grown.sum(), len(diff)))


def save_diff(path, a, b, diff):
    """The first run's picture darkened, the differing pixels in red."""
    img = a.pixels // 3
    xs, ys = np.array(diff, dtype=np.intp).reshape(-1, 2).T
    img[ys, xs] = (255, 0, 0)
    subprocess.run(["convert", "-size", "%dx%d" % (a.w, a.h), "-depth", "8", "rgb:-", path], input=img.tobytes(),
                   check=True)


def run(session, args):
    session.ensure_display()
    session.make_catalogue(args.objects, 1)
    recs = road_of.kept_records(session.satcat)
    if args.busiest_year:
        year, launches, road = busiest_year_road(recs)
        print("the busiest year %d: %d launch numbers" % (year, launches), flush=True)
    else:
        target, road = pick_target(recs)
        print("target %s; rings (ring, item, items) %s" % (recs[target]["id"], [(L, i, len(a) - 1) for L, a, i in road]),
              flush=True)
    session.start_service()
    data = session.prepare_data()

    program = os.path.join(session.build, "lumora")
    first = Run(session, "cached", program, {})
    if args.reference_build:
        second = Run(session, "reference", os.path.join(os.path.abspath(args.reference_build), "lumora"), {})
    else:
        second = Run(session, "uncached", program, {"LUMORA_LAYER_CACHE": "0"})
    for r in (first, second):
        drive(session, r, recs, road, data)
    for name in first.shots:
        compare(name, first.shots[name], second.shots[name], session.shots, (first.tag, second.tag),
                max(first.orbit_rows, second.orbit_rows))
    return 0


def add_arguments(ap):
    ap.add_argument("--reference-build", help="compare with this build's program instead of the uncached run")
    ap.add_argument("--objects", type=int, default=3000)
    ap.add_argument("--busiest-year", action="store_true",
                    help="drill into the year with the most launch numbers and choose one of them (no selection)")


def main():
    return run_test(run, "lumora-layer-", add_arguments)


if __name__ == "__main__":
    sys.exit(main())
