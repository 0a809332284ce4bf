#!/usr/bin/env python3
"""Deterministic generator of a realistic demo catalogue and its element sets.

Writes the two documents in the shapes the web service sends (members as strings, or null
where a member is empty), for the stand-in service and for benchmarks:

  tools/make_catalogue.py --objects 33000 --out-satcat satcat.json --out-gp gp.json
  tools/make_catalogue.py --fixtures tools/fixtures      # the small committed test fixtures

Everything is invented from the seed: designators, names, dates and orbits. The catalogue
holds --objects kept entries (empty or "DOCKED TO ..." comment, apogee above 0) plus about
2.5 % entries that a reader leaves out (other comments, apogee null, missing or "0"),
ordered by OBJECT_ID. Element sets exist for most, not all, kept objects; their orbits match
the catalogue (SEMIMAJOR_AXIS = 6378.137 + (APOAPSIS + PERIAPSIS) / 2).
"""

import argparse
import datetime as dt
import gzip
import json
import math
import os
import random
import sys
import urllib.parse

EARTH_RADIUS_KM = 6378.137
MU_KM3_S2 = 398600.4418
GEO_ALTITUDE_KM = 35786.0

# Piece letters skip I and O, as the catalogue does.
LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ"

SATCAT_MEMBERS = ("INTLDES", "NORAD_CAT_ID", "OBJECT_TYPE", "SATNAME", "COUNTRY", "LAUNCH",
                  "SITE", "DECAY", "PERIOD", "INCLINATION", "APOGEE", "PERIGEE", "COMMENT",
                  "COMMENTCODE", "RCSVALUE", "RCS_SIZE", "FILE", "LAUNCH_YEAR", "LAUNCH_NUM",
                  "LAUNCH_PIECE", "CURRENT", "OBJECT_NAME", "OBJECT_ID", "OBJECT_NUMBER")

# Approximate number of launches (highest launch number) per year.
LAUNCHES_PER_YEAR = {
    1957: 2, 1958: 8, 1959: 14, 1960: 19, 1961: 35, 1962: 72, 1963: 56, 1964: 86,
    1965: 112, 1966: 118, 1967: 128, 1968: 119, 1969: 106, 1970: 112, 1971: 120,
    1972: 106, 1973: 110, 1974: 106, 1975: 125, 1976: 128, 1977: 124, 1978: 124,
    1979: 106, 1980: 105, 1981: 124, 1982: 120, 1983: 127, 1984: 129, 1985: 121,
    1986: 103, 1987: 110, 1988: 116, 1989: 102, 1990: 116, 1991: 90, 1992: 95, 1993: 80,
    1994: 90, 1995: 75, 1996: 74, 1997: 88, 1998: 79, 1999: 75, 2000: 84, 2001: 58,
    2002: 64, 2003: 62, 2004: 54, 2005: 54, 2006: 65, 2007: 68, 2008: 69, 2009: 78,
    2010: 73, 2011: 82, 2012: 78, 2013: 80, 2014: 92, 2015: 86, 2016: 85, 2017: 90,
    2018: 114, 2019: 102, 2020: 114, 2021: 146, 2022: 186, 2023: 223, 2024: 262,
    2025: 315,
}
LAUNCHES_PER_YEAR_AFTER = 330   # rate assumed for years after the table

# Relative number of objects still in orbit per launch year (ordinary launches; breakup
# clouds come on top). Old low orbits have decayed; recent years hold the constellations.
SURVIVORS_PER_YEAR = {
    1957: 2, 1958: 4, 1959: 9, 1960: 15, 1961: 60, 1962: 45, 1963: 85, 1964: 75,
    1965: 180, 1966: 190, 1967: 110, 1968: 200, 1969: 140, 1970: 250, 1971: 150,
    1972: 125, 1973: 250, 1974: 240, 1975: 330, 1976: 360, 1977: 300, 1978: 300,
    1979: 180, 1980: 150, 1981: 330, 1982: 250, 1983: 170, 1984: 230, 1985: 215,
    1986: 175, 1987: 300, 1988: 280, 1989: 300, 1990: 285, 1991: 330, 1992: 330,
    1993: 320, 1994: 240, 1995: 240, 1996: 120, 1997: 270, 1998: 160, 1999: 240,
    2000: 250, 2001: 125, 2002: 165, 2003: 125, 2004: 110, 2005: 100, 2006: 210,
    2007: 190, 2008: 200, 2009: 165, 2010: 240, 2011: 250, 2012: 200, 2013: 260,
    2014: 330, 2015: 205, 2016: 200, 2017: 210, 2018: 420, 2019: 225, 2020: 590,
    2021: 1150, 2022: 2400, 2023: 2450, 2024: 3250, 2025: 4450,
}
SURVIVORS_PER_YEAR_AFTER = 4600

# Breakup clouds: (share of all objects, pieces catalogued per survivor). Big clouds run
# past 600 pieces and so into three-letter designators.
BREAKUPS = ((0.068, 1.3), (0.019, 1.9), (0.018, 1.8), (0.017, 1.8), (0.009, 1.5))
BREAKUP_YEARS = (1965, 2023)

OTHER_COMMENTS = (
    ("HELIOCENTRIC ORBIT", "3"), ("NO ELEMENTS AVAILABLE", "1"),
    ("NO LONGER ON ORBIT", "3"), ("LUNAR ORBIT", "3"), ("MARS ORBIT", "3"),
    ("EARTH-MOON BARYCENTRIC ORBIT", "3"), ("L2 LAGRANGE POINT ORBIT", "3"),
    ("NO INITIAL ELEMENTS", "1"), ("VENUS ORBIT", "3"),
)
OTHER_COMMENT_WEIGHTS = (32, 27, 22, 5, 3, 3, 2, 4, 2)
LEFT_OUT_COMMENT_SHARE = 0.0195
LEFT_OUT_APOGEE_SHARE = 0.005
DOCKED_COUNT = 6
ELSET_SHARE = 0.93

# Owners: code, first year, sites used, weight.
COUNTRIES = (
    ("US", 1957, ("AFETR", "AFWTR", "WLPIS", "KWAJL"), 42),
    ("CIS", 1957, ("TTMTR", "PKMTR", "KYMTR", "VOSTO"), 22),
    ("PRC", 1970, ("JSC", "TSC", "XSC", "WSC", "YSLA"), 16),
    ("UK", 1962, ("AFWTR", "FRGUI", "TTMTR"), 2.5),
    ("FR", 1965, ("FRGUI", "HGSTR"), 2.2),
    ("JPN", 1970, ("TNSTA", "KSCUT"), 1.5),
    ("IND", 1980, ("SRI",), 1.0),
    ("ESA", 1975, ("FRGUI",), 0.8),
    ("GER", 1969, ("FRGUI", "AFWTR"), 0.4),
    ("IT", 1964, ("SEM", "FRGUI"), 0.4),
    ("CA", 1962, ("AFWTR", "FRGUI"), 0.4),
    ("SKOR", 1992, ("NSC", "FRGUI"), 0.4),
    ("ITSO", 1965, ("AFETR", "FRGUI"), 0.6),
    ("GLOB", 1998, ("AFETR", "AFWTR"), 0.5),
    ("SES", 1988, ("FRGUI", "AFETR"), 0.4),
    ("ORB", 1997, ("AFWTR",), 0.3),
    ("EUTE", 1983, ("FRGUI",), 0.3),
    ("SPN", 1974, ("AFWTR", "FRGUI"), 0.25),
    ("AUS", 1967, ("WOMRA", "AFWTR"), 0.2),
    ("ARGN", 1990, ("AFWTR",), 0.2),
    ("BRAZ", 1993, ("AFETR", "FRGUI"), 0.15),
    ("TURK", 1994, ("FRGUI", "AFETR"), 0.15),
    ("ISRA", 1988, ("YAVNE",), 0.1),
    ("TBD", 1960, ("AFETR", "TTMTR", "JSC"), 1.2),
)

# Relative use of each launch site by its owners (1 where not listed).
SITE_WEIGHTS = {"AFETR": 6, "AFWTR": 4, "WLPIS": 0.3, "KWAJL": 0.15, "TTMTR": 3, "PKMTR": 3,
                "KYMTR": 0.3, "VOSTO": 0.6, "TSC": 1.6, "JSC": 1.2, "XSC": 1, "WSC": 0.5,
                "YSLA": 0.4, "FRGUI": 3, "HGSTR": 0.2, "SEM": 0.2, "WOMRA": 0.2}

SYLLABLES = ("ka", "lo", "ven", "tar", "mi", "ro", "sel", "dan", "qui", "zor", "el", "na",
             "vis", "tel", "ar", "do", "ri", "um", "gal", "pe", "sto", "ny", "cor", "vel",
             "ix", "ba", "nor", "tis", "ul", "ma", "fen", "ky", "ro", "sa", "thel", "ob",
             "an", "dri", "mon", "ce", "lux", "ter", "os", "by", "han", "je", "ka", "wen")


def invented_name(rng, syllables=(2, 3)):
    count = rng.choice(syllables)
    return "".join(rng.choice(SYLLABLES) for _ in range(count)).upper()


def piece_letters(index):
    """Designator piece letters for the index-th piece of a launch (0 -> A, 24 -> AA)."""
    n = len(LETTERS)
    if index < n:
        return LETTERS[index]
    index -= n
    if index < n * n:
        return LETTERS[index // n] + LETTERS[index % n]
    index -= n * n
    if index < n * n * n:
        return LETTERS[index // (n * n)] + LETTERS[(index // n) % n] + LETTERS[index % n]
    raise ValueError("piece index beyond three letters")


def mean_motion_rev_per_day(a_km):
    return 86400.0 / (2.0 * math.pi * math.sqrt(a_km ** 3 / MU_KM3_S2))


class Launch:
    __slots__ = ("year", "number", "date", "country", "site", "program", "launcher",
                 "regime", "base", "incl", "kind", "payloads", "bodies", "pieces", "serial")


def launches_in(year, end_date):
    if year < end_date.year:
        return LAUNCHES_PER_YEAR.get(year, LAUNCHES_PER_YEAR_AFTER)
    fraction = end_date.timetuple().tm_yday / 365.0
    rate = LAUNCHES_PER_YEAR.get(year, LAUNCHES_PER_YEAR_AFTER)
    return max(1, int(round(rate * fraction)))


def survivors_weight(year, end_date):
    weight = SURVIVORS_PER_YEAR.get(year, SURVIVORS_PER_YEAR_AFTER)
    if year == end_date.year:
        weight *= end_date.timetuple().tm_yday / 365.0
    return weight


def largest_remainder(total, weights):
    """Splits the integer total in proportion to weights; the parts sum to total exactly."""
    s = float(sum(weights))
    if total <= 0 or s <= 0:
        return [0] * len(weights)
    raw = [total * w / s for w in weights]
    parts = [int(math.floor(r)) for r in raw]
    rest = total - sum(parts)
    order = sorted(range(len(raw)), key=lambda i: (parts[i] - raw[i], i))
    for i in order[:rest]:
        parts[i] += 1
    return parts


class Generator:
    def __init__(self, objects, seed, end_date):
        self.kept_target = objects
        self.rng = random.Random(seed)
        self.end_date = end_date
        self.programs = {}
        self.launchers = {}

    # --- launches --------------------------------------------------------------------------

    def _country(self, year):
        choices = [(c, w) for (c, first, _, w) in COUNTRIES if first <= year]
        if year < 1962:
            choices = [(c, w) for (c, w) in choices if c in ("US", "CIS")]
        codes = [c for c, _ in choices]
        return self.rng.choices(codes, weights=[w for _, w in choices])[0]

    def _program(self, country):
        pool = self.programs.setdefault(country, [])
        if len(pool) < 6 or self.rng.random() < 0.18:
            pool.append(invented_name(self.rng))
        return self.rng.choice(pool)

    def _launcher(self, country):
        pool = self.launchers.setdefault(country, [])
        if len(pool) < 2 or self.rng.random() < 0.04:
            pool.append(invented_name(self.rng, (2,)) + " " + str(self.rng.randint(1, 9)))
        return self.rng.choice(pool)

    def _regime(self, year):
        rng = self.rng
        if year < 1963:
            table = (("leo", 80), ("ell", 20))
        elif year < 2000:
            table = (("leo", 64), ("geo", 14), ("meo", 5), ("heo", 9), ("ell", 8))
        else:
            table = (("leo", 74), ("geo", 13), ("meo", 6), ("heo", 3), ("ell", 4))
        regime = rng.choices([r for r, _ in table], weights=[w for _, w in table])[0]
        if regime == "leo":
            if year >= 2019 and rng.random() < 0.5:
                base = rng.uniform(340, 600)
            else:
                base = rng.triangular(300, 1200, 780)
            incl = rng.choice((28.5, 51.6, 53.0, 65.0, 74.0, 82.9, 86.4, 97.6, 98.2, 98.7,
                               rng.uniform(35, 100)))
        elif regime == "geo":
            base, incl = GEO_ALTITUDE_KM, rng.uniform(0.0, 3.0 if year > 1995 else 14.0)
        elif regime == "meo":
            base, incl = rng.choice((19100.0, 20180.0, 23222.0, 8062.0)), rng.uniform(54, 65)
        elif regime == "heo":
            base, incl = 0.0, rng.uniform(62.5, 65.2)
        else:
            base, incl = rng.uniform(600, 3000), rng.uniform(30, 75)
        return regime, base, incl

    def build_launches(self):
        """Every launch from 1957 to the end date, ordered by designator."""
        rng = self.rng
        launches = []
        for year in range(1957, self.end_date.year + 1):
            count = launches_in(year, self.end_date)
            year_end = self.end_date if year == self.end_date.year else dt.date(year, 12, 31)
            span = (year_end - dt.date(year, 1, 1)).days
            days = sorted(rng.randint(0, span) for _ in range(count))
            if year == 1957:
                days = [277, 307][:count]
            for number in range(1, count + 1):
                launch = Launch()
                launch.year, launch.number = year, number
                launch.date = dt.date(year, 1, 1) + dt.timedelta(days=days[number - 1])
                launch.country = self._country(year)
                sites = next(s for (c, _, s, _) in COUNTRIES if c == launch.country)
                launch.site = rng.choices(sites, weights=[SITE_WEIGHTS.get(x, 1)
                                                          for x in sites])[0]
                launch.program = self._program(launch.country)
                launch.launcher = self._launcher(launch.country)
                launch.regime, launch.base, launch.incl = self._regime(year)
                launch.kind = "single"
                launch.payloads = 1
                launch.bodies = 1 if rng.random() < 0.6 else 2
                launch.serial = rng.randint(1, 40)
                if year >= 2019 and launch.regime == "leo" and rng.random() < 0.42:
                    launch.kind = "constellation"
                    launch.payloads = rng.randint(20, 29) if rng.random() < 0.8 else rng.randint(30, 60)
                    launch.serial = rng.randint(1000, 9000)
                elif year >= 2015 and rng.random() < 0.06:
                    launch.kind = "rideshare"
                    launch.payloads = rng.randint(8, 110)
                elif rng.random() < 0.25:
                    launch.payloads = rng.randint(2, 8)
                launch.pieces = []
                launches.append(launch)
        return launches

    # --- survivors -------------------------------------------------------------------------

    def place_survivors(self, launches, total):
        """Chooses which pieces of which launches are still catalogued, total of them."""
        rng = self.rng
        scale = total / 33000.0
        by_year = {}
        for launch in launches:
            by_year.setdefault(launch.year, []).append(launch)

        # Breakup clouds in ordinary LEO launches of chosen years.
        breakup_total = 0
        candidates = [l for l in launches
                      if BREAKUP_YEARS[0] <= l.year <= BREAKUP_YEARS[1] and l.regime == "leo"]
        picks = rng.sample(candidates, min(len(BREAKUPS), len(candidates)))
        for (share, ratio), launch in zip(BREAKUPS, picks):
            survivors = int(round(share * total))
            if survivors < 1:
                continue
            launch.kind = "breakup"
            launch.base = rng.uniform(750, 880)
            catalogued = max(survivors + 1, int(survivors * ratio), 700 if scale >= 0.5 else 0)
            catalogued = min(catalogued, len(LETTERS) ** 3 + len(LETTERS) ** 2 + len(LETTERS))
            survivors = min(survivors, catalogued)
            launch.pieces = sorted(rng.sample(range(catalogued), survivors))
            breakup_total += survivors

        years = list(range(1957, self.end_date.year + 1))
        weights = [survivors_weight(y, self.end_date) for y in years]
        per_year = largest_remainder(total - breakup_total, weights)
        for year, count in zip(years, per_year):
            year_launches = [l for l in by_year.get(year, []) if l.kind != "breakup"]
            if not year_launches or count == 0:
                continue
            # Constellation launches keep nearly all their payloads; the rest of the year's
            # objects spread over the other launches with a long tail (debris clouds).
            wanted = {}
            for launch in year_launches:
                if launch.kind == "constellation":
                    wanted[id(launch)] = launch.payloads * rng.uniform(0.85, 1.0) \
                        + rng.randint(0, 3)
            fixed_total = sum(wanted.values()) * min(1.0, scale)
            shrink = min(1.0, 0.8 * count / fixed_total) if fixed_total else 1.0
            lw = []
            for launch in year_launches:
                if id(launch) in wanted:
                    lw.append(None)
                    continue
                w = rng.lognormvariate(0.0, 1.85)
                if launch.kind == "rideshare":
                    w *= 5.0
                lw.append(w)
            counts = {k: int(round(v * min(1.0, scale) * shrink)) for k, v in wanted.items()}
            others = [w for w in lw if w is not None]
            rest = largest_remainder(max(0, count - sum(counts.values())), others)
            if not others:
                # Only constellation launches: hand them the whole count.
                split = largest_remainder(count, [v for v in counts.values()] or [1])
                counts = dict(zip(counts, split))
            rest_iter = iter(rest)
            allocation = [counts[id(l)] if id(l) in counts else next(rest_iter)
                          for l in year_launches]
            for launch, survivors in zip(year_launches, allocation):
                if survivors == 0:
                    continue
                ratio = rng.uniform(0.25, 0.85) if year < 2015 else rng.uniform(0.75, 1.0)
                catalogued = max(survivors, int(math.ceil(survivors / ratio)))
                catalogued = min(catalogued, len(LETTERS) ** 2 + len(LETTERS))
                survivors = min(survivors, catalogued)
                keep = set(rng.sample(range(catalogued), survivors))
                # The main payload usually survives longest.
                if 0 not in keep and rng.random() < 0.6:
                    keep.remove(max(keep))
                    keep.add(0)
                launch.pieces = sorted(keep)
        # A catalogue index cap can lose a few survivors: top them up with one-piece launches.
        missing = total - sum(len(l.pieces) for l in launches)
        limit = len(LETTERS) ** 2 + len(LETTERS)
        while missing > 0:
            open_launches = [l for l in launches if l.kind != "breakup"
                             and (max(l.pieces) + 1 if l.pieces else 0) < limit]
            if not open_launches:
                raise ValueError("too many objects for the launches of these years")
            for launch in rng.sample(open_launches, min(missing, len(open_launches))):
                launch.pieces.append(max(launch.pieces) + 1 if launch.pieces else 0)
                missing -= 1

    # --- objects ---------------------------------------------------------------------------

    def _orbit(self, launch, otype):
        """Apogee and perigee altitudes (km) of one piece."""
        rng = self.rng
        r = launch.regime
        if launch.kind == "breakup":
            peri = max(180.0, launch.base - abs(rng.gauss(0, 120)))
            apo = launch.base + abs(rng.gauss(0, 260)) + (rng.expovariate(1 / 400.0)
                                                          if rng.random() < 0.2 else 0)
        elif r == "leo":
            if otype == "PAYLOAD":
                peri = launch.base - abs(rng.gauss(0, 6))
                apo = launch.base + abs(rng.gauss(0, 8))
            elif otype == "ROCKET BODY":
                peri = max(160.0, launch.base - abs(rng.gauss(0, 150)))
                apo = launch.base + abs(rng.gauss(0, 60))
            else:
                peri = max(160.0, launch.base - abs(rng.gauss(0, 90)))
                apo = launch.base + abs(rng.gauss(0, 180))
        elif r == "geo":
            if otype == "PAYLOAD":
                peri = GEO_ALTITUDE_KM - abs(rng.gauss(0, 12))
                apo = GEO_ALTITUDE_KM + abs(rng.gauss(0, 12))
            elif otype == "ROCKET BODY" and rng.random() < 0.7:
                peri, apo = rng.uniform(180, 650), rng.uniform(35000, 36200)   # transfer orbit
            else:
                peri = GEO_ALTITUDE_KM + rng.uniform(-150, 400)
                apo = peri + abs(rng.gauss(0, 250))
        elif r == "meo":
            spread = 15 if otype == "PAYLOAD" else 220
            peri = launch.base - abs(rng.gauss(0, spread))
            apo = launch.base + abs(rng.gauss(0, spread))
        elif r == "heo":
            peri = rng.uniform(420, 1600) if otype != "DEBRIS" else rng.uniform(200, 2500)
            apo = rng.uniform(38800, 40200) if otype != "DEBRIS" else rng.uniform(20000, 40200)
        else:
            peri = rng.uniform(250, launch.base)
            apo = rng.uniform(launch.base, launch.base * 2.5 + 1500)
        if peri > apo:
            peri, apo = apo, peri
        return apo, peri

    def make_objects(self, launches):
        rng = self.rng
        objects = []
        for launch in launches:
            for index in launch.pieces:
                if index < launch.payloads and launch.kind != "breakup":
                    otype = "PAYLOAD"
                elif index < launch.payloads + launch.bodies and launch.kind != "breakup":
                    otype = "ROCKET BODY"
                elif launch.kind == "breakup" and index == 0:
                    otype = "PAYLOAD" if rng.random() < 0.6 else "ROCKET BODY"
                else:
                    otype = "DEBRIS"
                if otype == "DEBRIS" and rng.random() < 0.035:
                    otype = "UNKNOWN"
                letters = piece_letters(index)
                if otype == "PAYLOAD":
                    if launch.kind == "constellation":
                        name = "%s-%d" % (launch.program, launch.serial + index)
                    elif launch.payloads > 1:
                        name = "%s %d" % (invented_name(rng), rng.randint(1, 12)) \
                            if launch.kind == "rideshare" else \
                            "%s %d" % (launch.program, launch.serial + index)
                    else:
                        name = "%s %d" % (launch.program, launch.serial)
                elif otype == "ROCKET BODY":
                    name = launch.launcher + " R/B"
                elif otype == "DEBRIS":
                    name = (launch.program if rng.random() < 0.7 else launch.launcher) + " DEB"
                else:
                    name = "OBJECT " + letters
                apo, peri = self._orbit(launch, otype)
                objects.append({
                    "launch": launch, "index": index, "letters": letters, "type": otype,
                    "name": name, "apo": apo, "peri": peri, "comment": None,
                    "commentcode": None, "apogee_form": "value",
                    "id": "%04d-%03d%s" % (launch.year, launch.number, letters),
                })
        objects.sort(key=lambda o: o["id"])
        return objects

    def mark_left_out(self, objects, comment_count, apogee_count):
        rng = self.rng
        big = [o for o in objects if o["type"] in ("PAYLOAD", "ROCKET BODY")]
        chosen = rng.sample(big, min(comment_count, len(big)))
        comments = rng.choices(OTHER_COMMENTS, weights=OTHER_COMMENT_WEIGHTS, k=len(chosen))
        for obj, (text, code) in zip(chosen, comments):
            obj["comment"], obj["commentcode"] = text, code
            obj["apogee_form"] = "null"
        rest = [o for o in objects if o["comment"] is None]
        for obj in rng.sample(rest, min(apogee_count, len(rest))):
            obj["apogee_form"] = rng.choices(("null", "zero", "missing"), weights=(60, 35, 5))[0]

    def mark_docked(self, objects):
        """A station and a few recent payloads docked to it (kept by a reader)."""
        rng = self.rng
        stations = [o for o in objects if o["type"] == "PAYLOAD" and o["comment"] is None
                    and o["apogee_form"] == "value" and 1995 <= o["launch"].year <= 2012
                    and o["launch"].regime == "leo" and o["launch"].kind == "single"]
        visitors = [o for o in objects if o["type"] == "PAYLOAD" and o["comment"] is None
                    and o["apogee_form"] == "value" and o["launch"].year >= self.end_date.year - 2]
        if not stations or not visitors:
            return
        station = rng.choice(stations)
        station["name"] = invented_name(rng, (2,)) + " STATION"
        station["apo"], station["peri"] = 421.0 + rng.uniform(0, 3), 414.0 + rng.uniform(0, 3)
        station["incl"] = 51.64
        for obj in rng.sample(visitors, min(DOCKED_COUNT, len(visitors))):
            obj["comment"] = "DOCKED TO " + station["name"]
            obj["apo"], obj["peri"] = station["apo"], station["peri"]
            obj["incl"] = station["incl"]

    def number_objects(self, objects):
        """Catalogue numbers: in order of cataloguing, with gaps for decayed objects."""
        rng = self.rng
        keyed = []
        for obj in objects:
            launch = obj["launch"]
            delay = 0 if obj["index"] <= launch.payloads else rng.expovariate(1 / 900.0)
            when = launch.date + dt.timedelta(days=int(delay))
            if when > self.end_date:
                when = self.end_date
            keyed.append((when, obj["id"], obj))
        keyed.sort(key=lambda k: (k[0], k[1]))
        number = 0
        for when, _, obj in keyed:
            number += 1 + (rng.randint(0, 3) if when.year < 2010 else rng.randint(0, 1))
            obj["number"] = number

    # --- documents -------------------------------------------------------------------------

    def generate(self):
        total = self.kept_target
        comment_count = int(round(total * LEFT_OUT_COMMENT_SHARE))
        apogee_count = int(round(total * LEFT_OUT_APOGEE_SHARE))
        launches = self.build_launches()
        self.place_survivors(launches, total + comment_count + apogee_count)
        objects = self.make_objects(launches)
        self.mark_left_out(objects, comment_count, apogee_count)
        self.mark_docked(objects)
        self.number_objects(objects)
        for obj in objects:
            obj.setdefault("incl", max(0.0, obj["launch"].incl + self.rng.gauss(0, 0.08)))
        satcat = [self.satcat_entry(o) for o in objects]
        gp = []
        for obj in objects:
            if obj["comment"] and not obj["comment"].startswith("DOCKED TO"):
                continue
            if obj["apogee_form"] != "value" or self.rng.random() > ELSET_SHARE:
                continue
            gp.append(self.gp_entry(obj))
        return satcat, gp

    def satcat_entry(self, obj):
        launch = obj["launch"]
        has_orbit = obj["apogee_form"] == "value"
        a = EARTH_RADIUS_KM + (obj["apo"] + obj["peri"]) / 2.0
        period = 2 * math.pi * math.sqrt(a ** 3 / MU_KM3_S2) / 60.0
        rcs = None
        if has_orbit:
            rcs = {"PAYLOAD": "LARGE", "ROCKET BODY": "LARGE"}.get(obj["type"], "SMALL")
            if self.rng.random() < 0.25:
                rcs = self.rng.choice(("SMALL", "MEDIUM", "LARGE", None))
        entry = {
            "INTLDES": obj["id"],
            "NORAD_CAT_ID": str(obj["number"]),
            "OBJECT_TYPE": obj["type"],
            "SATNAME": obj["name"],
            "COUNTRY": launch.country,
            "LAUNCH": launch.date.isoformat(),
            "SITE": launch.site,
            "DECAY": None,
            "PERIOD": "%.2f" % period if has_orbit else None,
            "INCLINATION": "%.2f" % obj["incl"] if has_orbit else None,
            "APOGEE": "%d" % round(obj["apo"]) if has_orbit else None,
            "PERIGEE": "%d" % round(obj["peri"]) if has_orbit else None,
            "COMMENT": obj["comment"],
            "COMMENTCODE": obj["commentcode"],
            "RCSVALUE": "0",
            "RCS_SIZE": rcs,
            "FILE": str(9000 + (obj["number"] // 7)),
            "LAUNCH_YEAR": str(launch.year),
            "LAUNCH_NUM": str(launch.number),
            "LAUNCH_PIECE": obj["letters"],
            "CURRENT": "Y",
            "OBJECT_NAME": obj["name"],
            "OBJECT_ID": obj["id"],
            "OBJECT_NUMBER": str(obj["number"]),
        }
        if obj["apogee_form"] == "zero":
            entry["APOGEE"], entry["PERIGEE"] = "0", "0"
        elif obj["apogee_form"] == "missing":
            del entry["APOGEE"]
        return entry

    def gp_entry(self, obj):
        rng = self.rng
        launch = obj["launch"]
        apo, peri = round(obj["apo"], 3), round(obj["peri"], 3)
        a = EARTH_RADIUS_KM + (apo + peri) / 2.0
        ecc = (apo - peri) / (2.0 * a)
        n = mean_motion_rev_per_day(a)
        incl = obj["incl"] + rng.gauss(0, 0.004)
        incl = min(180.0, max(0.0, incl))
        raan, argp, ma = (rng.uniform(0, 360) for _ in range(3))
        age_days = rng.uniform(0.05, 3.0) if rng.random() < 0.9 else rng.uniform(3, 29.5)
        epoch = dt.datetime.combine(self.end_date, dt.time(12)) - dt.timedelta(days=age_days)
        epoch = epoch.replace(microsecond=rng.randint(0, 999999))
        drag = math.exp(-max(0.0, peri - 200) / 120.0)
        bstar = rng.uniform(0.5, 5.0) * 1e-4 * (0.3 + drag * 10) if peri < 2000 else 0.0
        ndot = rng.uniform(0.2, 3.0) * 1e-5 * (0.05 + drag * 40) if peri < 2000 else \
            rng.uniform(-2, 2) * 1e-7
        revs = int((epoch.date() - launch.date).days * n) % 100000
        satnum = tle_number(obj["number"])
        line1 = line2 = None
        if satnum is not None:
            intl = "%02d%03d%s" % (launch.year % 100, launch.number, obj["letters"])
            doy = epoch.timetuple().tm_yday + (epoch - dt.datetime.combine(
                epoch.date(), dt.time())).total_seconds() / 86400.0
            line1 = "1 %5sU %-8s %02d%012.8f %s  00000-0 %s 0  999" % (
                satnum, intl, epoch.year % 100, doy, tle_small(ndot), tle_exp(bstar))
            line2 = "2 %5s %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d" % (
                satnum, incl, raan, int(round(ecc * 1e7)), argp, ma, n, revs)
            line1 += str(tle_checksum(line1))
            line2 += str(tle_checksum(line2))
        return {
            "CCSDS_OMM_VERS": "3.0",
            "COMMENT": "GENERATED VIA API",
            "CREATION_DATE": (epoch + dt.timedelta(hours=rng.uniform(1, 6))).strftime(
                "%Y-%m-%dT%H:%M:%S"),
            "ORIGINATOR": "CATALOGUE CENTRE",
            "OBJECT_NAME": obj["name"],
            "OBJECT_ID": obj["id"],
            "CENTER_NAME": "EARTH",
            "REF_FRAME": "TEME",
            "TIME_SYSTEM": "UTC",
            "MEAN_ELEMENT_THEORY": "SGP4",
            "EPOCH": epoch.strftime("%Y-%m-%dT%H:%M:%S.%f"),
            "MEAN_MOTION": "%.8f" % n,
            "ECCENTRICITY": "%.7f" % ecc,
            "INCLINATION": "%.4f" % incl,
            "RA_OF_ASC_NODE": "%.4f" % raan,
            "ARG_OF_PERICENTER": "%.4f" % argp,
            "MEAN_ANOMALY": "%.4f" % ma,
            "EPHEMERIS_TYPE": "0",
            "CLASSIFICATION_TYPE": "U",
            "NORAD_CAT_ID": str(obj["number"]),
            "ELEMENT_SET_NO": "999",
            "REV_AT_EPOCH": str(revs),
            "BSTAR": "%.10f" % bstar,
            "MEAN_MOTION_DOT": "%.8f" % ndot,
            "MEAN_MOTION_DDOT": "0.0000000000000",
            "SEMIMAJOR_AXIS": "%.3f" % a,
            "PERIOD": "%.3f" % (1440.0 / n),
            "APOAPSIS": "%.3f" % apo,
            "PERIAPSIS": "%.3f" % peri,
            "OBJECT_TYPE": obj["type"],
            "RCS_SIZE": None,
            "COUNTRY_CODE": launch.country,
            "LAUNCH_DATE": launch.date.isoformat(),
            "SITE": launch.site,
            "DECAY_DATE": None,
            "FILE": str(9000 + (obj["number"] // 7)),
            "GP_ID": str(200000000 + obj["number"] * 13),
            "TLE_LINE0": "0 " + obj["name"],
            "TLE_LINE1": line1,
            "TLE_LINE2": line2,
        }


def tle_number(number):
    """Five-character catalogue number of a two-line set (letter prefix above 99999)."""
    if number < 100000:
        return "%05d" % number
    lead = number // 10000 - 10
    if lead >= len(LETTERS):
        return None
    return LETTERS[lead] + "%04d" % (number % 10000)


def tle_small(value):
    text = "%.8f" % abs(value)
    return ("-" if value < 0 else " ") + text[1:]


def tle_exp(value):
    """Two-line set form of a small number: ' 12345-4' means 0.12345e-4."""
    if value == 0:
        return " 00000-0"
    exponent = int(math.floor(math.log10(abs(value)))) + 1
    mantissa = int(round(abs(value) / 10 ** exponent * 1e5))
    if mantissa >= 100000:
        mantissa //= 10
        exponent += 1
    sign = "-" if value < 0 else " "
    return "%s%05d%s%d" % (sign, mantissa, "-" if exponent < 0 else "+", abs(exponent))


def tle_checksum(line):
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line) % 10


def write_json(path, document, pretty_rows=False):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "wt", encoding="utf-8") as f:
        if pretty_rows:
            f.write(rows_json(document))
        else:
            json.dump(document, f, separators=(",", ":"))


def rows_json(entries):
    """A JSON array with one compact entry per line: valid JSON that stays readable."""
    return "[\n" + ",\n".join(json.dumps(e, separators=(",", ":")) for e in entries) + "\n]\n"


def statistics(satcat, gp):
    letters = {1: 0, 2: 0, 3: 0}
    max_launch = {}
    kept = 0
    for e in satcat:
        oid = e.get("OBJECT_ID") or ""
        letters[len(oid) - 8] = letters.get(len(oid) - 8, 0) + 1
        year, num = int(oid[:4]), int(oid[5:8])
        max_launch[year] = max(max_launch.get(year, 0), num)
        comment = e.get("COMMENT") or ""
        try:
            apogee = float(e.get("APOGEE") or 0)
        except ValueError:
            apogee = 0.0
        if (comment == "" or comment.startswith("DOCKED TO")) and apogee > 0:
            kept += 1
    return {"entries": len(satcat), "kept": kept, "elsets": len(gp),
            "letters": letters, "first_year": min(max_launch), "last_year": max(max_launch),
            "max_launch_number": {str(y): n for y, n in sorted(max_launch.items())}}


# --- fixtures ------------------------------------------------------------------------------

def _tiny_entry(oid, name, otype, country, site, launch, apogee, perigee, comment, number,
                incl):
    return {"OBJECT_ID": oid, "OBJECT_NAME": name, "OBJECT_TYPE": otype, "COUNTRY": country,
            "SITE": site, "LAUNCH": launch, "DECAY": None, "INCLINATION": incl,
            "APOGEE": apogee, "PERIGEE": perigee, "COMMENT": comment,
            "NORAD_CAT_ID": number, "OBJECT_NUMBER": number}


# (designator, name, type, country, site, launch, apogee, perigee, comment, number, incl, kept)
TINY = (
    ("1957-001B", "TELKA R/B", "ROCKET BODY", "CIS", "TTMTR", "1957-10-04", "947", "215", None, "1", "65.10", True),
    ("1959-004A", "ORIMA 2", "PAYLOAD", "US", "AFETR", "1959-05-28", "3310", "556", None, "21", "32.90", True),
    ("1960-002A", "VESTRA 1", "PAYLOAD", "US", "AFETR", "1960-04-01", "742", "689", None, "29", "48.30", True),
    ("1965-028C", "MOLKAR 1 DEB", "DEBRIS", "CIS", "TTMTR", "1965-04-23", "39700", "500", None, "1343", "64.80", True),
    ("1969-064A", "DANSEL 4", "PAYLOAD", "US", "AFWTR", "1969-07-30", "1110", "1080", None, "4049", "99.90", True),
    ("1970-017A", "GEOMAR 3", "PAYLOAD", "US", "AFETR", "1970-03-20", "35794", "35779", None, "4382", "12.10", True),
    ("1977-081B", "KORIS R/B", "ROCKET BODY", "CIS", "PKMTR", "1977-09-01", "0", "0", None, "10289", None, False),
    ("1979-095A", "ELNOR 7", "PAYLOAD", "FR", "FRGUI", "1979-12-24", "810", "795", None, "11640", "98.50", True),
    ("1980-010A", "SOLVEN 1", "PAYLOAD", "US", "AFETR", "1980-02-14", "520", "508", None, "11703", "28.50", True),
    ("1983-044A", "TARMI 5", "PAYLOAD", "US", "AFETR", "1983-05-26", None, None, "NO ELEMENTS AVAILABLE", "14050", None, False),
    ("1989-020A", "ROVIS 2", "PAYLOAD", "JPN", "TNSTA", "1989-02-22", None, None, None, "19822", None, False),
    ("1990-005A", "NAVIX 11", "PAYLOAD", "US", "AFETR", "1990-01-24", "20245", "20118", "", "20452", "55.20", True),
    ("1998-067A", "HALCYON STATION", "PAYLOAD", "US", "TTMTR", "1998-11-20", "421", "415", None, "25544", "51.64", True),
    ("1998-067AA", "HALCYON DEB", "DEBRIS", "US", "TTMTR", "1998-11-20", "418", "401", None, "40230", "51.64", True),
    ("1998-067AB", "HALCYON DEB", "DEBRIS", "US", "TTMTR", "1998-11-20", "419", "399", None, "40231", "51.64", True),
    ("1998-067ABA", "HALCYON DEB", "DEBRIS", "US", "TTMTR", "1998-11-20", "416", "392", None, "58002", "51.63", True),
    ("1998-067B", "HALCYON DEB", "DEBRIS", "US", "TTMTR", "1998-11-20", "417", "404", None, "27300", "51.64", True),
    ("1999-025AZ", "FENGAR DEB", "DEBRIS", "PRC", "TSC", "1999-05-10", "1402", "768", None, "29730", "98.60", True),
    ("2000-001A", "SELKAR 3", "PAYLOAD", "US", "AFETR", "2000-01-21", "35801", "35772", None, "26051", "4.20", True),
    ("2009-038B", "VOSTEL R/B", "ROCKET BODY", "IND", "SRI", "2009-07-15", None, None, "HELIOCENTRIC ORBIT", "35540", None, False),
    ("2010-012A", "BRIDAN 2", "PAYLOAD", "ESA", "FRGUI", "2010-04-08", "726", "711", None, "36508", "98.10", True),
    ("2019-090D", "KYNOR R/B", "ROCKET BODY", "PRC", "XSC", "2019-12-20", "36010", "187", None, "44872", "27.80", True),
    ("2020-057A", "LUXTER-1182", "PAYLOAD", "US", "AFETR", "2020-08-07", "551", "549", None, "46075", "53.05", True),
    ("2024-258A", "WENTIS CARGO 9", "PAYLOAD", "US", "AFETR", "2024-12-21", "421", "415", "DOCKED TO HALCYON STATION", "62347", "51.64", True),
    ("2025-301AA", "LUXTER-9021", "PAYLOAD", "US", "AFWTR", "2025-12-28", "482", "479", None, "67218", "97.40", True),
    ("2026-004A", "OBLAN 1", "PAYLOAD", "PRC", "JSC", "2026-01-09", "510", "498", "DOCKED", "67301", "97.50", False),
)

# Element sets for the tiny catalogue: every kept object but these, plus one left-out one.
TINY_WITHOUT_ELSET = ("1959-004A", "2019-090D")
TINY_EXTRA_ELSET = ("2026-004A",)


def tiny_catalogue():
    return [_tiny_entry(*row[:11]) for row in TINY]


def tiny_elsets():
    rng = random.Random(7)
    out = []
    for row in TINY:
        oid, name, apo, peri, incl, kept = row[0], row[1], row[6], row[7], row[10], row[11]
        if (kept and oid not in TINY_WITHOUT_ELSET) or oid in TINY_EXTRA_ELSET:
            apo, peri = float(apo), float(peri)
            a = EARTH_RADIUS_KM + (apo + peri) / 2.0
            out.append({
                "OBJECT_NAME": name, "OBJECT_ID": oid,
                "EPOCH": "2026-01-%02dT%02d:%02d:%02d.%06d" % (
                    rng.randint(10, 19), rng.randint(0, 23), rng.randint(0, 59),
                    rng.randint(0, 59), rng.randint(0, 999999)),
                "MEAN_MOTION": "%.8f" % mean_motion_rev_per_day(a),
                "ECCENTRICITY": "%.7f" % ((apo - peri) / (2 * a)),
                "INCLINATION": "%.4f" % float(incl),
                "RA_OF_ASC_NODE": "%.4f" % rng.uniform(0, 360),
                "ARG_OF_PERICENTER": "%.4f" % rng.uniform(0, 360),
                "MEAN_ANOMALY": "%.4f" % rng.uniform(0, 360),
                "NORAD_CAT_ID": row[9],
                "SEMIMAJOR_AXIS": "%.3f" % a,
                "PERIOD": "%.3f" % (1440.0 / mean_motion_rev_per_day(a)),
                "APOAPSIS": "%.3f" % apo, "PERIAPSIS": "%.3f" % peri,
            })
    return out


def complete_entries(text):
    """The entries of a cut-off JSON array that were complete before the cut."""
    decoder = json.JSONDecoder()
    pos = text.index("[") + 1
    out = []
    while True:
        while pos < len(text) and text[pos] in " \r\n\t,":
            pos += 1
        try:
            value, pos = decoder.raw_decode(text, pos)
        except ValueError:
            return out
        out.append(value)


def write_fixtures(directory):
    """The small documents the tests load; manifest.json says what each should give."""
    os.makedirs(directory, exist_ok=True)
    tiny = tiny_catalogue()
    elsets = tiny_elsets()
    kept_ids = [row[0] for row in TINY if row[11]]
    files = {}
    manifest = {}

    def add(name, text, about, **expect):
        files[name] = text
        manifest[name] = dict(about=about, **expect)

    add("satcat_tiny.json", rows_json(tiny),
        "Hand-readable catalogue: designator edge cases (1998-067A, AA, AB, ABA, B), one "
        "record per decade from the 1950s to the 2020s, a launch number above 250, a "
        "DOCKED TO comment (kept), an empty-string comment (kept), other comments, a short "
        "\"DOCKED\" comment, apogee \"0\" and apogee null (left out).",
        parses=True, entries=len(tiny), kept=len(kept_ids), kept_ids=kept_ids,
        first_kept=kept_ids[0], last_kept=kept_ids[-1], end_id="2026-001AAA")
    add("gp_tiny.json", rows_json(elsets),
        "Element sets for satcat_tiny.json: every kept object except %s, plus %s (left "
        "out of the catalogue)." % (" and ".join(TINY_WITHOUT_ELSET), TINY_EXTRA_ELSET[0]),
        parses=True, entries=len(elsets), ids=[e["OBJECT_ID"] for e in elsets])

    compact = json.dumps(tiny, separators=(",", ":"))
    cut = compact.index('"OBJECT_NAME"', compact.index('"1960-002A"'))
    text = compact[:cut + 9]
    done = complete_entries(text)
    add("satcat_truncated.json", text,
        "The tiny catalogue cut inside entry %d, as a dropped transfer leaves it." % (
            len(done) + 1),
        parses=False, complete_entries=len(done), complete_ids=[e["OBJECT_ID"] for e in done])
    gp_compact = json.dumps(elsets, separators=(",", ":"))
    gp_cut = gp_compact.index('"MEAN_ANOMALY"', gp_compact.index('"1965-028C"'))
    text = gp_compact[:gp_cut + 5]
    done = complete_entries(text)
    add("gp_truncated.json", text,
        "The tiny element sets cut inside entry %d." % (len(done) + 1),
        parses=False, complete_entries=len(done), complete_ids=[e["OBJECT_ID"] for e in done])

    add("satcat_empty_array.json", "[]\n", "An empty catalogue.", parses=True, entries=0, kept=0)
    add("gp_empty_array.json", "[]\n", "No element sets.", parses=True, entries=0)
    add("satcat_empty_file.json", "", "A zero-byte file (curl wrote nothing).",
        parses=False, entries=0, kept=0)
    add("satcat_root_object.json", '{"error":"You must be logged in to run this query."}\n',
        "Parses, but the root is an object, not an array: counts as no entries.",
        parses=True, root="object", entries=0, kept=0)
    add("gp_root_object.json", '{"Login":"Failed"}\n',
        "The refused-login answer where element sets were expected: no entries.",
        parses=True, root="object", entries=0)
    add("satcat_root_scalar.json", '"Single command deprecated. See API help for cookie use."\n',
        "Parses, but the root is a string: counts as no entries.",
        parses=True, root="string", entries=0, kept=0)
    add("satcat_html.json",
        "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
        "<body><h1>Service Unavailable</h1><p>Try again later.</p></body></html>\n",
        "An HTML error page where JSON was expected.", parses=False, entries=0, kept=0)

    good = tiny[0]
    not_objects = [7, dict(good), "1998-067A", None, [dict(tiny[1])], True,
                   dict(tiny[2]), {}, 3.5]
    add("satcat_not_objects.json", rows_json(not_objects),
        "Entries that are not objects (number, string, null, array, boolean) between "
        "valid ones; only the objects 1957-001B and 1960-002A are kept ({} has no apogee).",
        parses=True, entries=len(not_objects), kept=2, kept_ids=["1957-001B", "1960-002A"])

    base = {"OBJECT_ID": "2001-010A", "OBJECT_NAME": "PLAIN 1", "OBJECT_TYPE": "PAYLOAD",
            "COUNTRY": "US", "SITE": "AFETR", "LAUNCH": "2001-03-08", "APOGEE": "600",
            "PERIGEE": "590", "COMMENT": None}

    def variant(oid, **members):
        e = dict(base, OBJECT_ID=oid)
        for k, v in members.items():
            if v is _MISSING:
                del e[k]
            else:
                e[k] = v
        return e

    members = [
        (variant("2001-010A"), True, "all members strings, comment null"),
        (variant("2001-011A", APOGEE=420, PERIGEE=410.5), True,
         "apogee and perigee as JSON numbers: read in decimal"),
        (variant("2001-012A", APOGEE="abc"), False, "apogee text that is not a number"),
        (variant("2001-013A", APOGEE=_MISSING), False, "apogee member missing"),
        (variant("2001-014A", APOGEE="-5"), False, "negative apogee"),
        (variant("2001-015A", APOGEE=None, PERIGEE=None), False, "apogee null"),
        (variant("2001-016A", COMMENT="DOCKED TO"), True, "comment exactly DOCKED TO"),
        (variant("2001-017A", COMMENT="docked to plain 1"), False, "lower-case comment"),
        (variant("2001-018A", OBJECT_NAME=None, COUNTRY=["US"], SITE={"code": "AFETR"},
                 LAUNCH=20010308), True,
         "text members null, array, object, number: the keep test does not read them"),
        (variant("2001-019A", APOGEE=["600"]), None, "apogee as an array: reads as no number"),
        (variant("2001-020A", COMMENT={"text": "x"}), None,
         "comment as an object: implementation-defined"),
        (variant("2001-021A", APOGEE=True), None, "apogee as a boolean: implementation-defined"),
        (variant("2001-022A", OBJECT_ID=2001022), True, "designator as a number"),
        (variant("2001-023A", COMMENT=["DOCKED TO X"]), None,
         "comment as an array: implementation-defined"),
    ]
    add("satcat_member_types.json", rows_json([m[0] for m in members]),
        "Members that are numbers, arrays, objects, booleans, null or missing. 'kept' per "
        "entry: true/false as the keep test reads them, null where the reading of an "
        "array/object/boolean member is the implementation's choice; nothing may crash.",
        parses=True, entries=len(members), kept_per_entry=[m[1] for m in members],
        notes=[m[2] for m in members])

    no_kept = [tiny[6], tiny[9], tiny[10], tiny[19], tiny[25]]
    add("satcat_no_kept.json", rows_json(no_kept),
        "Only entries the keep test leaves out: no records at all.",
        parses=True, entries=len(no_kept), kept=0)

    add("login_failed.json", '{"Login":"Failed"}',
        "The service's answer to a refused login (HTTP 200).", parses=True, root="object")
    add("demo_auth.json", json.dumps({"email": "demo@example.org",
                                      "password": "demo-password"}, indent=1) + "\n",
        "Demo credentials the stand-in accepts with --credentials.", parses=True)
    special = {"email": "first.last+orbit-viewer@example-mail.org",
               "password": "p&ss=w+rd%41 long enough"}
    add("auth_special.json", json.dumps(special, indent=1) + "\n",
        "Credentials longer than 20/16 characters holding &, =, +, % and a space: they "
        "must reach the service whole. form_body is one correct encoding (a space may also "
        "go as %20).", parses=True,
        form_body=urllib.parse.urlencode([("identity", special["email"]),
                                          ("password", special["password"])]))

    # Real progress-meter bytes of curl, captured once from the stand-in (README.md there).
    manifest["curl_meter_ok.txt"] = dict(
        about="curl's standard error for the login post then, after --next, a 15.6 MB "
              "catalogue query throttled to 3 MB/s: two meters, each with its two header "
              "lines (79 and 77 characters plus a line feed) and rows of a carriage return "
              "plus 78 characters; each meter ends with a line feed.", captured=True)
    manifest["curl_meter_refused.txt"] = dict(
        about="The same for a refused login: the query answers HTTP 500 and curl's error line "
              "follows the second meter.", captured=True, curl_exit=22)

    for name, text in files.items():
        with open(os.path.join(directory, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    with open(os.path.join(directory, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")
    return sorted(files) + ["manifest.json"]


class _Missing:
    pass


_MISSING = _Missing()


def parse_args(argv):
    p = argparse.ArgumentParser(description="Generates a deterministic demo catalogue and its "
                                            "element sets in the service's JSON shapes.")
    p.add_argument("--objects", type=int, default=33000,
                   help="kept catalogue objects (default 33000); about 2.5%% more entries "
                        "are written that a reader leaves out")
    p.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    p.add_argument("--end-date", default="2026-01-20",
                   help="date of the snapshot, YYYY-MM-DD (default 2026-01-20)")
    p.add_argument("--out-satcat", help="catalogue file to write (.json or .json.gz)")
    p.add_argument("--out-gp", help="element-set file to write (.json or .json.gz)")
    p.add_argument("--stats", action="store_true", help="print statistics as JSON")
    p.add_argument("--fixtures", metavar="DIR", help="write the small test fixtures into DIR")
    args = p.parse_args(argv)
    try:
        args.end_date = dt.date.fromisoformat(args.end_date)
    except ValueError:
        p.error("--end-date must be YYYY-MM-DD")
    if args.end_date.year < 1958:
        p.error("--end-date must lie after 1957")
    if args.objects < 1:
        p.error("--objects must be at least 1")
    if not (args.out_satcat or args.out_gp or args.stats or args.fixtures):
        p.error("nothing to do: give --out-satcat/--out-gp, --stats or --fixtures")
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    if args.fixtures:
        for name in write_fixtures(args.fixtures):
            print(os.path.join(args.fixtures, name))
    if args.out_satcat or args.out_gp or args.stats:
        satcat, gp = Generator(args.objects, args.seed, args.end_date).generate()
        if args.out_satcat:
            write_json(args.out_satcat, satcat)
        if args.out_gp:
            write_json(args.out_gp, gp)
        if args.stats:
            json.dump(statistics(satcat, gp), sys.stdout, indent=1)
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
