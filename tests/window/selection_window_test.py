#!/usr/bin/env python3
"""One object selected through real clicks, and left again through "< GO BACK".

Runs the program against the local stand-in service with a small generated catalogue,
downloads, presses "GO", zooms to low orbit with the menu's low band and drills down the
filter rings (decade, year, launch number, first piece letter) to a launch of two
objects, whose first letter item then holds a single object. Where each ring item lies
is worked out here from the same catalogue, the way the program spreads the objects; the
program's "... clicked. i" lines confirm each hit.

The screenshot of the selection is checked where a fault would show: the lit globe in
the Earth's colours at the centre, the orbit ellipse in the highlight colour where the
elements turn it, the grey "PERIGEE (" and "APOGEE (" labels at the ends of the line of
apsides, the card's title right-aligned at the top right with its four lines under it,
the rule and the "< GO BACK" button at the title's left edge. With the mouse right of the
globe's dead zone for a moment the globe spins, and the orbit must turn with it: the spin
found from the ellipse must also turn the globe's meridian outline. A click on the button
then leaves the selection: "Sat deselected.", the card and the orbit gone.

Usage: selection_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/selection_*.png for a look.
"""
import json
import math
import os
import struct
import sys
import time

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import (HEIGHT, P0, P3, P4, WIDTH, Failure, brightness,  # noqa: E402
                            channel_spread, channels, check, near, run_test)
import numpy as np  # noqa: E402  (window_support has seen to an interpreter that has it)

CX, CY = WIDTH // 2, HEIGHT // 2


def f32(x):
    """x narrowed to a float, as the program keeps its ring angles."""
    return struct.unpack("f", struct.pack("f", x))[0]


def rad(deg):
    return f32(deg * math.pi / 180)


LOW_KM_PER_PX = 18.0
R = f32(6371.0 / LOW_KM_PER_PX)   # the Earth's radius at the low-orbit zoom


# ---------------------------------------------------------------- the catalogue as the program reads it
def text(entry, key):
    v = entry.get(key)
    return "" if v is None else str(v)


def number(s):
    try:
        return float(s)
    except ValueError:
        return 0.0


def kept_records(satcat_path):
    """The records in catalogue order: no comment (or a docking note) and an apogee above 0."""
    with open(satcat_path) as f:
        doc = json.load(f)
    out = []
    for e in doc:
        comment = text(e, "COMMENT")
        if comment and not comment.startswith("DOCKED TO"):
            continue
        if number(text(e, "APOGEE")) <= 0:
            continue
        oid = text(e, "OBJECT_ID")
        out.append({"id": oid, "year": int(oid[0:4]), "num": int(oid[5:8]), "letters": oid[8:],
                    "apogee": number(text(e, "APOGEE")), "perigee": number(text(e, "PERIGEE")),
                    "name": text(e, "OBJECT_NAME")})
    return out


def decade_ring(recs):
    """Boundary angles of ring 0 in screen radians, and the first record index of every item."""
    n = len(recs)
    inc = 2 * math.pi / (n + 1)
    angles, starts = [], []
    open_decade, last_boundary = None, 0.0
    for k, r in enumerate(recs):
        a = k * inc + 3 * math.pi / 2
        if a >= 2 * math.pi:
            a -= 2 * math.pi
        if open_decade is None:
            angles.append(f32(a + rad(6)))
            starts.append(k)
            open_decade, last_boundary = r["year"] // 10, k * inc + rad(6)
        elif r["year"] // 10 != open_decade:
            open_decade = r["year"] // 10
            # A decade that starts inside the first item's lead joins that item.
            if k * inc > last_boundary:
                angles.append(f32(a))
                starts.append(k)
                last_boundary = k * inc
    angles.append(f32(3 * math.pi / 2 - rad(5)))
    starts.append(n)
    return angles, starts


def spread(count, first_at_zero=False):
    """Stored angles of a selection of `count` objects once the expand tween has finished."""
    v = f32(2 * math.pi / (count + 1))
    if first_at_zero:
        return [j * v for j in range(count)]
    return [f32((j + 1) * v) for j in range(count)]


def item_ring(stored, keys, first_deg, closing_deg):
    """Boundaries (stored frame) of a ring whose items start where keys change, and the
    selection index where each item starts. Raises when the program would widen an item."""
    angles, starts = [rad(first_deg)], [0]
    for j in range(1, len(keys)):
        if keys[j] != keys[j - 1]:
            angles.append(f32(stored[j]))
            starts.append(j)
    angles.append(f32(2 * math.pi - rad(closing_deg)))
    starts.append(len(keys))
    if any(b - a < rad(1) for a, b in zip(angles, angles[1:])):
        raise ValueError("a ring item narrower than a degree")
    return angles, starts


def year_ring(recs, dec):
    """Boundary angles and item starts of the year ring of the decade whose records are
    `dec`: one item per year, ten at most; 1959 and 1960 join 1958 in the first item."""
    stored = spread(len(dec), first_at_zero=True)
    angles, starts, prev = [], [], None
    for j, k in enumerate(dec):
        y = recs[k]["year"]
        if len(starts) >= 10:
            break
        if y != prev:
            if not (dec[0] == 0 and y in (1959, 1960)):
                angles.append(f32(stored[j] + rad(7)))
                starts.append(j)
            prev = y
    angles.append(f32(2 * math.pi - rad(6)))
    starts.append(len(dec))
    return angles, starts


def drill_down(recs, target):
    """Per ring (L, boundary angles, item index) on the road to record `target`."""
    road = []
    dec_angles, dec_starts = decade_ring(recs)
    i0 = max(i for i in range(1, len(dec_starts)) if dec_starts[i - 1] <= target)
    road.append((0, dec_angles, i0))
    dec = list(range(dec_starts[i0 - 1], dec_starts[i0]))

    angles, starts = year_ring(recs, dec)
    j_target = target - dec[0]
    i1 = max(i for i in range(1, len(starts)) if starts[i - 1] <= j_target)
    road.append((1, angles, i1))
    year = dec[starts[i1 - 1]:starts[i1]]

    stored = spread(len(year))
    angles, starts = item_ring(stored, [(recs[k]["year"], recs[k]["num"]) for k in year], 8, 7)
    j_target = target - year[0]
    i2 = max(i for i in range(1, len(starts)) if starts[i - 1] <= j_target)
    road.append((2, angles, i2))
    launch = year[starts[i2 - 1]:starts[i2]]

    stored = spread(len(launch))
    angles, starts = item_ring(stored, [recs[k]["letters"][:1] for k in launch], 9, 8)
    j_target = target - launch[0]
    i3 = max(i for i in range(1, len(starts)) if starts[i - 1] <= j_target)
    if starts[i3] - starts[i3 - 1] != 1:
        raise ValueError("the first-letter item holds more than the target")
    road.append((3, angles, i3))
    return road


def ring_point(L, angles, i):
    """A window point in the middle band of arc i of ring L, off the menu: the one nearest the
    vertical through the centre, where the globe's dead zone keeps it still once an object
    is selected."""
    r0 = int(R - (50 * L + 50))
    r = r0 + 35
    a0 = math.degrees(angles[i - 1])
    a1 = math.degrees(angles[i]) - 1
    if a1 < a0:
        a1 += 360
    turn = 0 if L == 0 else -90   # rings 1 to 5 are drawn turned back by a quarter
    points = []
    for k in range(3, 18):
        a = math.radians(a0 + (a1 - a0) * k / 20 + turn)
        points.append((CX + r * math.cos(a), CY + r * math.sin(a)))
    return min((p for p in points if off_menu(p)), key=lambda p: abs(p[0] - CX))


def off_menu(p):
    """The open control menu takes the mouse in the top left corner."""
    return not (p[0] < 260 and p[1] < 340)


# ---------------------------------------------------------------- the orbit as the program turns it
def rot(axis, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    if axis == "x":
        return [[1, 0, 0], [0, c, -s], [0, s, c]]
    if axis == "y":
        return [[c, 0, s], [0, 1, 0], [-s, 0, c]]
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


class Orbit:
    """The selected object's orbit in window pixels: the Earth's centre at a focus, turned by
    the globe's spin and the node, the inclination and the argument of pericentre, seen
    edge-on from the equatorial plane; z grows towards the viewer."""

    def __init__(self, apogee, perigee, inclination, node, arg_peri, spin=0.0):
        self.elements = (apogee, perigee, inclination, node, arg_peri)
        node += spin
        A, P = apogee / LOW_KM_PER_PX, perigee / LOW_KM_PER_PX
        self.rA, self.rP = R + A, R + P
        self.a = (2 * R + A + P) / 2
        self.b = math.sqrt(self.rA * self.rP)
        self.c = self.a - self.rP
        m = rot("x", 90)
        for axis, deg in (("z", -node), ("y", inclination), ("z", -(arg_peri + 90))):
            m = matmul(m, rot(axis, deg))
        self.m = m

    def screen(self, x, y=0.0, z=0.0):
        m = self.m
        return (CX + m[0][0] * x + m[0][1] * y + m[0][2] * z,
                CY + m[1][0] * x + m[1][1] * y + m[1][2] * z,
                m[2][0] * x + m[2][1] * y + m[2][2] * z)

    def ellipse(self, samples=720):
        for k in range(samples):
            t = 2 * math.pi * k / samples
            yield self.screen(-self.c + self.a * math.cos(t), self.b * math.sin(t))

    def spun(self, spin):
        return Orbit(*self.elements, spin=spin)

    def label_anchors(self):
        """Where the perigee and apogee labels start (the text runs right from there)."""
        return self.screen(self.rP + 10)[:2], self.screen(10 - self.rA)[:2]


def meridian_front(spin, samples=360):
    """The visible half of the globe's turning meridian outline: a circle of radius R + 1
    turned a quarter and then by the spin about the vertical axis."""
    m = matmul(rot("y", 90), rot("y", spin))
    for k in range(samples):
        t = 2 * math.pi * k / samples
        x, y = (R + 1) * math.cos(t), (R + 1) * math.sin(t)
        sx, sy, sz = m[0][0] * x + m[0][1] * y, m[1][0] * x + m[1][1] * y, m[2][0] * x + m[2][1] * y
        if sz > 2:
            yield CX + sx, CY + sy


def label_text(prefix, km):
    return "%s (%skm)" % (prefix, ("%.6g" % km))


def visible_label_columns(anchor, length):
    """Pixel columns of a label's box that lie on screen and off the globe's disc (text over
    the globe lies inside the sphere and is hidden by the depth test)."""
    x0, y = anchor
    cols = []
    for x in range(int(x0), int(x0 + 8 * length)):
        if not (2 <= x < WIDTH - 2 and 12 <= y < HEIGHT - 20):
            continue
        if all(math.hypot(x - CX, yy - CY) > R + 3 for yy in (y - 11, y + 3)):
            cols.append(x)
    return cols


def choose_target(recs, elements):
    """A low orbit object alone in its first-letter item of a two-object launch, whose
    labels both show off the globe, with the card's and the button's corner free."""
    launches = {}
    for k, r in enumerate(recs):
        launches.setdefault((r["year"], r["num"]), []).append(k)
    for key in sorted(launches):
        ks = launches[key]
        if len(ks) != 2 or recs[ks[0]]["letters"][:1] == recs[ks[1]]["letters"][:1]:
            continue
        for k in ks:
            r = recs[k]
            e = elements.get(r["id"])
            if e is None or not (200 < r["perigee"] <= r["apogee"] < 1000):
                continue
            inc = number(text(e, "INCLINATION"))
            if not 20 < inc < 80:
                continue
            orbit = Orbit(r["apogee"], r["perigee"], inc, number(text(e, "RA_OF_ASC_NODE")),
                          number(text(e, "ARG_OF_PERICENTER")))
            peri, apo = orbit.label_anchors()
            lp = len(label_text("PERIGEE", r["perigee"]))
            la = len(label_text("APOGEE", r["apogee"]))
            if len(visible_label_columns(peri, lp)) < 40 or len(visible_label_columns(apo, la)) < 40:
                continue
            # Keep both labels away from the card in the top right corner.
            if any(p[0] > 600 and p[1] < 200 for p in (peri, apo)):
                continue
            try:
                road = drill_down(recs, k)
            except ValueError:
                continue
            return k, road, orbit
    raise Failure("no launch in the generated catalogue suits the test")


# ---------------------------------------------------------------- pixel tests
def is_highlight(c):
    return near(c, P0, 40)


def is_label_ink(c):
    """The grey of the bitmap labels, blended where the text falls between pixels."""
    return c is not None and (channel_spread(c) <= 4) & (brightness(c) >= 80) & (brightness(c) <= 112)


def is_earth(c):
    """Lit map colours: far from the background grey and from the greys of the outlines,
    or clearly tinted (blue seas, green and brown land)."""
    return (channel_spread(c) >= 12) | (np.abs(brightness(c) - brightness(P4)) > 30)


def on_screen_ellipse(orbit):
    """Points of the orbit that show whatever the depth: off the globe, on screen, away from
    the menu and the item-info bar, which are drawn over them."""
    return [p for p in orbit.ellipse() if 2 <= p[0] < WIDTH - 2 and 2 <= p[1] < HEIGHT - 22
            and math.hypot(p[0] - CX, p[1] - CY) > R + 4 and off_menu(p)]


def is_sand(c):
    c = channels(c)
    return (c[..., 0] > 140) & (c[..., 0] > c[..., 2] + 40)


def is_sea(c):
    c = channels(c)
    return (c[..., 2] > c[..., 0] + 20) & (c[..., 2] >= c[..., 1])


def is_text(c):
    """The card's light grey text."""
    return c is not None and (brightness(c) > brightness(P4) + 25) & (channel_spread(c) < 20)


def select_one_object(session, name=None):
    """Through real clicks to one selected object of a generated catalogue: download, GO,
    the low-orbit zoom and the rings down to it. `name`: the object's name in the
    catalogue the service sends (else the generated one). Returns (app, rec, road,
    orbit, elements)."""
    session.ensure_display()
    # The generator is deterministic: the first seed whose catalogue holds a fitting launch.
    for seed in range(1, 21):
        session.make_catalogue(400, seed)
        recs = kept_records(session.satcat)
        with open(session.gp) as f:
            elements = {e.get("OBJECT_ID"): e for e in json.load(f)}
        try:
            target, road, orbit = choose_target(recs, elements)
            break
        except Failure:
            continue
    else:
        raise Failure("no generated catalogue holds a launch that suits the test")
    rec = recs[target]
    if name is not None:
        with open(session.satcat) as f:
            doc = json.load(f)
        for e in doc:
            if e.get("OBJECT_ID") == rec["id"]:
                e["OBJECT_NAME"] = name
        with open(session.satcat, "w") as f:
            json.dump(doc, f)
        rec["name"] = name
    print("target %s (%s), %g x %g km; rings %s" % (rec["id"], rec["name"][:40], rec["apogee"], rec["perigee"],
                                                     [(L, i) for L, _, i in road]), flush=True)

    session.start_service()
    data = session.prepare_data()
    app = session.start_app(data)
    session.fetch_and_go()
    check(app.last_value("numResults_SATCAT = ") == str(len(recs)),
          "the program keeps the %d records this test reads" % len(recs))

    # The menu opens 500 ms after the first main-view frame; its low band lies right of the
    # planet, centred on the ZOOM picture: 10 + H + T + 22.5 with H the title band height.
    # The band is clicked until the view has zoomed in: objects drawn above the Earth's top.
    band_h = float(app.last_value("originalTitleBoxHeight = "))
    zoom_y = 10 + band_h + (band_h - 27) + 22.5

    def low_zoom(shot):
        check((shot.w, shot.h) == (WIDTH, HEIGHT), "the screen is %dx%d (%dx%d)" % (WIDTH, HEIGHT, shot.w, shot.h))
        top = shot.count(CX - 60, 2, CX + 60, 28, lambda c: ~near(c, P4, 10))
        check(top > 200, "the low-orbit zoom: objects drawn above the Earth's top (%d px)" % top)

    deadline = time.time() + 120
    while True:
        session.click(15 + 40, zoom_y)
        session.move(900, 700)
        try:
            session.settle("selection_low_zoom", low_zoom, timeout=10)
            break
        except Failure:
            if time.time() > deadline:
                raise

    # Drill down. Each ring appears when its objects have rotated and spread (two seconds);
    # the pointer waits on the item until the ring is drawn there, then clicks it.
    words = {0: "Decade clicked. ", 1: "Year clicked. ", 2: "Number ID clicked. ", 3: "Letter ID 1 clicked. "}
    for L, angles, i in road:
        if L > 0:
            check(app.wait_for("isThisFilterAnimationDone = true.", 120, occurrences=L),
                  "ring %d built after the spread" % L)
        x, y = ring_point(L, angles, i)
        session.move(x, y)
        session.settle("selection_ring_%d" % L, lambda s: check(
            s.count(x - 7, y - 7, x + 8, y + 8, lambda c: ~near(c, P4, 6)) > 10,
            "ring %d is drawn at item %d (%d,%d)" % (L, i, x, y)))
        session.press(x, y, words[L])
        clicked = app.last_value(words[L])
        check(clicked == str(i), "ring %d: item %d clicked at (%d,%d) (the program took %s)" % (L, i, x, y, clicked))
        if L == 0:
            check(app.wait_for("final numSelectedDecade = ", 60), "the decade collected")

    check(app.wait_for("isDataAllocated_TLE = 1", 60), "the single object selected and its card made")
    check(app.last_value("objID = ") == rec["id"], "the selected object is %s (%s)" % (rec["id"], app.last_value("objID = ")))
    e = elements[rec["id"]]
    looked_up = [(float(app.last_value(log)), number(text(e, key))) for log, key in
                 (("inclination = ", "INCLINATION"), ("longOfAscNode = ", "RA_OF_ASC_NODE"),
                  ("argOfPeri = ", "ARG_OF_PERICENTER"))]
    check(all(abs(a - b) < 1e-3 * max(1, abs(b)) for a, b in looked_up),
          "its element set was looked up: %s" % looked_up)

    return app, rec, road, orbit, elements


def run(session, args=None):
    app, rec, road, orbit, elements = select_one_object(session)

    # The mouse stays in the globe's dead zone below it, so the globe (and the orbit) keep still.
    session.move(CX + 10, HEIGHT - 30)
    found = []
    session.settle("selection_selected", lambda s: found.append(assert_selection(s, orbit, rec)))
    (bx, by), card_box = found[-1]

    # The mouse right of the dead zone spins the globe; the orbit's node follows the spin.
    # The spin is found from the orbit, and the globe's meridian outline must show it too.
    session.move(WIDTH - 24, HEIGHT - 30, 0.7)
    session.move(CX + 10, HEIGHT - 30)
    session.settle("selection_spun", lambda s: assert_spin(s, orbit))

    # "< GO BACK": its label starts at the title's left edge, above the title.
    session.press(bx, by, "Sat deselected.")
    check(True, "\"< GO BACK\" leaves the selection (Sat deselected.)")
    # The launch's objects rotate and spread again, then its letter ring is offered anew.
    check(app.wait_for("isThisFilterAnimationDone = true.", 120, occurrences=len(road)),
          "the first-letter level is shown again")
    session.move(900, 700)

    def left(after):
        # The share ring comes back at the top right corner (centre W - 35, 65, texts left of it).
        ink = [p for p in after.find(*card_box, is_text) if not (p[0] > WIDTH - 130 and p[1] < 95)]
        check(len(ink) < 10, "the card is gone after the step back (%d text pixels where it was)" % len(ink))
        gone = after.near_many(on_screen_ellipse(orbit), is_highlight, 1).sum()
        check(gone < 5, "the orbit is gone after the step back (%d of its points still lit)" % gone)

    session.settle("selection_back", left)
    rc = session.stop_app()
    check(rc == 0, "the program ends cleanly on SIGTERM (status %s)" % rc)
    return 0


def assert_spin(shot, orbit):
    highlight = shot.mask(0, 0, shot.w, shot.h, is_highlight)[0]

    def lit(o):
        points = on_screen_ellipse(o) + [p for p in o.ellipse() if p[2] > 3 and off_menu(p)]
        return shot.near_many(points, highlight, 1).sum() / max(len(points), 1)

    fit = max((lit(orbit.spun(q / 4)), q / 4) for q in range(0, 4 * 90))
    check(fit[0] > 0.9 and fit[1] > 3, "the orbit turned with the mouse right of the dead zone: by %.2f degrees"
          " (%.0f%% of its visible points lit)" % (fit[1], 100 * fit[0]))
    spin = fit[1]
    points = [p for p in meridian_front(spin) if abs(p[1] - CY) > 6 and off_menu(p)]
    grey = shot.near_many(points, lambda c: near(c, P3, 3), 2).sum()
    check(grey > 0.8 * len(points), "the globe's meridian outline turned by the same %.2f degrees (%d of %d points)"
          % (spin, grey, len(points)))


def assert_selection(shot, orbit, rec):
    # The globe: the map over the whole disc, blue seas and, the globe not yet spun, Africa
    # in the middle with the Sahara's sand above the equator: north is up.
    disc = [(CX + dx, CY + dy) for dx in range(-340, 341, 6) for dy in range(-340, 341, 6)
            if math.hypot(dx, dy) < R - 8 and abs(dx) > 2 and abs(dy) > 2]
    colours, rows = shot.colours(disc), np.array([y for _, y in disc])
    mapped = is_earth(colours).sum()
    seas = is_sea(colours).sum()
    sand_north = (is_sand(colours) & (rows < CY)).sum()
    sand_south = (is_sand(colours) & (rows > CY)).sum()
    check(mapped > 0.95 * len(disc), "the globe fills the Earth's disc at the centre (%d of %d samples)"
          % (mapped, len(disc)))
    check(seas > 0.25 * len(disc) and sand_north + sand_south > 0.03 * len(disc),
          "the globe in the Earth's colours: %d blue sea and %d sand samples of %d"
          % (seas, sand_north + sand_south, len(disc)))
    check(sand_north > 3 * sand_south, "north is up: the desert above the equator (%d sand samples above, %d below)"
          % (sand_north, sand_south))
    outside = [(CX + dx, CY + dy) for dx, dy in ((0, -375), (-380, 0), (370, 100), (-250, 300))]
    for p in outside:
        c = shot.px(*p)
        check(not is_earth(c), "nothing of the globe outside its disc at %s (%s)" % (p, c))

    # The ellipse where it runs off the globe (behind the globe it is hidden), away from the
    # menu and the item-info bar, which are drawn over it.
    on_screen = on_screen_ellipse(orbit)
    hits = shot.near_many(on_screen, is_highlight, 2).sum()
    check(len(on_screen) > 100 and hits > 0.9 * len(on_screen),
          "the orbit ellipse in the highlight colour where the elements put it (%d of %d points)"
          % (hits, len(on_screen)))
    # Over the globe the depth test shows the half of the orbit nearer the viewer (+z) and
    # hides the half behind it (where the halves cross on screen, the front one shows).
    disc = [p for p in orbit.ellipse() if math.hypot(p[0] - CX, p[1] - CY) < R - 6 and off_menu(p)]
    front = [p for p in disc if p[2] > 3]
    back = [p for p in disc if p[2] < -3 and all(math.hypot(p[0] - q[0], p[1] - q[1]) > 4 for q in front)]
    front_lit = shot.near_many(front, is_highlight, 2).sum()
    back_lit = shot.near_many(back, is_highlight, 1).sum()
    check(len(front) > 50 and front_lit > 0.9 * len(front) and back_lit < 0.05 * max(len(back), 1),
          "over the globe the near half of the orbit shows (%d of %d) and the far half is hidden (%d of %d lit)"
          % (front_lit, len(front), back_lit, len(back)))
    stray = shot.find(0, 0, WIDTH, HEIGHT, is_highlight)
    far = [p for p in stray if math.hypot(p[0] - CX, p[1] - CY) > orbit.rA + 3]
    check(len(far) == 0, "no highlight pixels beyond the apogee radius (%d, e.g. %s)" % (len(far), far[:3]))

    # The two labels: grey text running right from the ends of the line of apsides. The text
    # is thin and lands between pixels, so a column counts when it holds any grey ink; a
    # label drawn elsewhere leaves its box as empty as the boxes above and below it.
    peri, apo = orbit.label_anchors()
    for name, anchor, km in (("PERIGEE", peri, rec["perigee"]), ("APOGEE", apo, rec["apogee"])):
        cols = visible_label_columns(anchor, len(label_text(name, km)))

        def inked(dy):
            if not cols:
                return []
            ink, x0, _ = shot.mask(cols[0], int(anchor[1]) - 12 + dy, cols[-1] + 1, int(anchor[1]) + 4 + dy,
                                   is_label_ink)
            inked_columns = ink.any(axis=0)
            return [x for x in cols if inked_columns[x - x0]]

        here, above, below = inked(0), inked(-22), inked(22)
        check(len(here) > 0.6 * len(cols) and len(above) < 0.2 * len(cols) and len(below) < 0.2 * len(cols),
              "\"%s (\" label at (%d,%d): ink in %d of %d columns (%d above, %d below)"
              % (name, anchor[0], anchor[1], len(here), len(cols), len(above), len(below)))
        if cols and cols[0] == int(anchor[0]):
            check(abs(min(here) - anchor[0]) <= 3, "%s label starts at its anchor (ink from x=%d)" % (name, min(here)))

    # The card: title and four lines right-aligned 15 px from the window's right edge, off
    # the globe (the globe's polar ice is as grey as the text).
    top = [(x, y) for x, y in shot.find(WIDTH - 420, 40, WIDTH, 200, is_text)
           if math.hypot(x - CX, y - CY) > R + 3]
    check(len(top) > 300, "the card's text at the top right (%d pixels)" % len(top))
    right = max(x for x, _ in top)
    check(abs(right - (WIDTH - 15)) <= 3, "the card is right-aligned at %d (ink ends at %d)" % (WIDTH - 15, right))
    rows = sorted({y for _, y in top})
    bands = []
    for y in rows:
        if bands and y - bands[-1][1] <= 2:
            bands[-1][1] = y
        else:
            bands.append([y, y])
    heights = [b - a + 1 for a, b in bands]
    print("     card rows: %s" % bands)
    tall = [b for b, h in zip(bands, heights) if h >= 20]
    check(len(tall) >= 1, "the title in the large font (%s)" % bands)
    title_band = tall[0]
    below = [b for b in bands if b[0] > title_band[1] and 6 <= b[1] - b[0] + 1 < 20]
    check(len(below) == 4, "four lines under the title (%s)" % below)
    title_px = [(x, y) for x, y in top if title_band[0] <= y <= title_band[1]]
    title_left = min(x for x, _ in title_px)

    # The rule and the button above the title: the button's box starts at the title's left
    # edge less its padding (5 px), the rule runs from there to the right margin.
    def off_globe(p):
        return math.hypot(p[0] - CX, p[1] - CY) > R + 3

    area = (title_left - 40, 8, WIDTH, title_band[0])
    rule_rows = {}
    for x, y in shot.find(*area, lambda c: near(c, P3, 8)):
        if off_globe((x, y)):
            rule_rows.setdefault(y, []).append(x)
    rule_y, rule_xs = max(rule_rows.items(), key=lambda kv: len(kv[1]))
    check(abs(max(rule_xs) - (WIDTH - 15)) <= 2 and len(rule_xs) > 0.9 * (max(rule_xs) - min(rule_xs)),
          "the rule runs unbroken to the right margin (y=%d, x %d..%d)" % (rule_y, min(rule_xs), max(rule_xs)))
    # The button's outline: the columns above the rule with a long vertical run of grey
    # (its left and right sides and the shadow); the breadcrumb's letters are shorter.
    ink = [p for p in shot.find(title_left - 200, 8, WIDTH, rule_y - 1, lambda c: brightness(c) > 75) if off_globe(p)]
    columns = {}
    for x, y in ink:
        columns.setdefault(x, []).append(y)
    sides = sorted(x for x, ys in columns.items() if len(ys) >= 14)
    check(len(sides) >= 2 and sides[-1] - sides[0] > 40,
          "the \"< GO BACK\" button's box above the rule (sides at %s)" % sides)
    bl, br = sides[0], sides[-1]
    label_right = br - 1 - 5     # less the shadow and the padding
    crumb = [(x, y) for x, y in ink if x > br + 1 and 12 <= y <= 34]
    check(crumb and abs(max(x for x, _ in crumb) - (WIDTH - 15)) <= 2,
          "the breadcrumb right-aligned at %d (ink ends at %s)" % (WIDTH - 15, max(x for x, _ in crumb) if crumb else None))
    crumb_left = min(x for x, _ in crumb)
    check(crumb_left - label_right >= 14,
          "the button keeps 15 px clear of the breadcrumb (label box ends at %d, breadcrumb at %d)"
          % (label_right, crumb_left))
    if crumb_left - label_right > 17:   # not pushed left by the breadcrumb
        check(abs(bl - (title_left - 5)) <= 6, "the button's box starts at the title's left edge less its padding"
              " (%d, title ink from %d)" % (bl, title_left))
    check(abs(min(rule_xs) - (bl + 5)) <= 2,
          "the rule starts at the button's label box, inside its padding (%d, box at %d)" % (min(rule_xs), bl))
    by = (min(columns[bl]) + max(columns[bl])) / 2
    # Where to click the button, and where the title was.
    return ((bl + br) / 2, by), (title_left, title_band[0], WIDTH - 14, below[-1][1] + 1)


def main():
    return run_test(run, "lumora-selection-")


if __name__ == "__main__":
    sys.exit(main())
