"""The demo catalogue generator: statistics, consistency, determinism and the fixtures."""

import filecmp
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from standin import FIXTURES, TOOLS  # noqa: E402

sys.path.insert(0, TOOLS)
import make_catalogue as mc  # noqa: E402

GENERATOR = os.path.join(TOOLS, "make_catalogue.py")
DESIGNATOR = re.compile(r"^(\d{4})-(\d{3})([A-HJ-NP-Z]{1,3})$")


def text(value):
    """A member as the program's JSON reader turns it into text (null -> empty)."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return value
    return None      # array or object: the reader's choice


def kept(entry):
    """The keep test; None where it depends on how an array/object member is read."""
    if not isinstance(entry, dict):
        return False
    comment, apogee = text(entry.get("COMMENT")), text(entry.get("APOGEE"))
    if comment is None or apogee is None or isinstance(entry.get("APOGEE"), bool):
        return None
    try:
        value = float(apogee)
    except ValueError:
        value = 0.0
    return (comment == "" or comment.startswith("DOCKED TO")) and value > 0


def generate(tmp, *args):
    satcat, gp = os.path.join(tmp, "satcat.json"), os.path.join(tmp, "gp.json")
    subprocess.run([sys.executable, GENERATOR, "--out-satcat", satcat, "--out-gp", gp] +
                   list(args), check=True, timeout=300)
    return satcat, gp


class DefaultCatalogueTest(unittest.TestCase):
    """One default-size catalogue (33,000 kept objects), checked from several sides."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="catalogue_test_")
        cls.satcat_path, cls.gp_path = generate(cls.tmp)
        with open(cls.satcat_path, encoding="utf-8") as f:
            cls.satcat = json.load(f)
        with open(cls.gp_path, encoding="utf-8") as f:
            cls.gp = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_shape_of_entries(self):
        for e in self.satcat:
            self.assertTrue(set(e) <= set(mc.SATCAT_MEMBERS), e)
            self.assertTrue(all(v is None or isinstance(v, str) for v in e.values()), e)
            self.assertIsNone(e["DECAY"])
        for e in self.gp:
            self.assertTrue(all(v is None or isinstance(v, str) for v in e.values()), e)

    def test_designators_ordered_unique_and_well_formed(self):
        ids = [e["OBJECT_ID"] for e in self.satcat]
        self.assertEqual(ids, sorted(ids))
        self.assertEqual(len(ids), len(set(ids)))
        for e in self.satcat:
            m = DESIGNATOR.match(e["OBJECT_ID"])
            self.assertIsNotNone(m, e["OBJECT_ID"])
            self.assertEqual(e["LAUNCH"][:4], m.group(1))
            self.assertEqual((e["LAUNCH_YEAR"], e["LAUNCH_NUM"], e["LAUNCH_PIECE"]),
                             (m.group(1), str(int(m.group(2))), m.group(3)))
        self.assertEqual(ids[0][:4], "1957")
        self.assertEqual(ids[-1][:4], "2026")
        self.assertLessEqual(max(e["LAUNCH"] for e in self.satcat), "2026-01-20")

    def test_statistics_like_the_real_catalogue(self):
        keep = [kept(e) for e in self.satcat]
        self.assertEqual(keep.count(True), 33000)
        letters = [len(DESIGNATOR.match(e["OBJECT_ID"]).group(3)) for e in self.satcat]
        n = float(len(letters))
        for count, share in ((1, 0.62), (2, 0.30), (3, 0.08)):
            self.assertAlmostEqual(letters.count(count) / n, share, delta=0.03, msg=count)
        top = {}
        for e in self.satcat:
            year, num = int(e["OBJECT_ID"][:4]), int(e["OBJECT_ID"][5:8])
            top[year] = max(top.get(year, 0), num)
        self.assertEqual(sorted(top), list(range(1957, 2027)))
        self.assertLessEqual(max(top[y] for y in range(1957, 1961)), 25)
        for year in (2024, 2025):
            self.assertTrue(250 < top[year] <= 330, (year, top[year]))
        types = {e["OBJECT_TYPE"] for e in self.satcat}
        self.assertEqual(types, {"PAYLOAD", "ROCKET BODY", "DEBRIS", "UNKNOWN"})

    def test_left_out_entries_and_comments(self):
        comments = [e["COMMENT"] for e in self.satcat if e["COMMENT"]]
        docked = [c for c in comments if c.startswith("DOCKED TO ")]
        self.assertGreater(len(docked), 0)
        self.assertGreater(len(comments) - len(docked), 300)
        no_apogee = [e for e in self.satcat if e.get("APOGEE") in (None, "0")]
        bare = [e for e in no_apogee if not e["COMMENT"]]
        self.assertTrue(100 <= len(bare) <= 500, len(bare))
        self.assertTrue(any("APOGEE" not in e for e in self.satcat))
        self.assertTrue(any(e.get("APOGEE") == "0" for e in self.satcat))

    def test_orbits_span_every_regime(self):
        leo = geo = heo = meo = 0
        for e in self.satcat:
            if not kept(e):
                continue
            apo, peri = int(e["APOGEE"]), int(e["PERIGEE"])
            self.assertLessEqual(peri, apo, e)
            self.assertGreater(peri, 100, e)
            if apo < 2000:
                leo += 1
            elif abs(apo - 35786) < 100 and abs(peri - 35786) < 100:
                geo += 1
            elif apo > 38000 and peri < 2000:
                heo += 1
            elif 15000 < peri < 25000:
                meo += 1
        self.assertGreater(leo, 0.7 * 33000)
        self.assertGreater(geo, 300)
        self.assertGreater(heo, 100)
        self.assertGreater(meo, 100)

    def test_element_sets_match_the_catalogue(self):
        by_id = {e["OBJECT_ID"]: e for e in self.satcat}
        self.assertTrue(0.85 * 33000 < len(self.gp) < 0.98 * 33000, len(self.gp))
        ids = [g["OBJECT_ID"] for g in self.gp]
        self.assertEqual(ids, sorted(ids))
        for g in self.gp:
            e = by_id[g["OBJECT_ID"]]
            self.assertTrue(kept(e), e)
            apo, peri, a = float(g["APOAPSIS"]), float(g["PERIAPSIS"]), float(g["SEMIMAJOR_AXIS"])
            self.assertAlmostEqual(a, mc.EARTH_RADIUS_KM + (apo + peri) / 2, delta=0.002)
            self.assertAlmostEqual(float(g["ECCENTRICITY"]), (apo - peri) / (2 * a), delta=1e-6)
            self.assertAlmostEqual(float(g["MEAN_MOTION"]), mc.mean_motion_rev_per_day(a),
                                   delta=1e-5)
            self.assertLessEqual(abs(apo - int(e["APOGEE"])), 0.5)
            self.assertLessEqual(abs(peri - int(e["PERIGEE"])), 0.5)
            for member in ("INCLINATION", "RA_OF_ASC_NODE", "ARG_OF_PERICENTER",
                           "MEAN_ANOMALY"):
                self.assertTrue(0 <= float(g[member]) <= 360, (member, g[member]))
            self.assertTrue("2025-12-21" <= g["EPOCH"][:10] <= "2026-01-20", g["EPOCH"])
            for line in (g["TLE_LINE1"], g["TLE_LINE2"]):
                self.assertEqual(len(line), 69, line)
                self.assertEqual(int(line[-1]), mc.tle_checksum(line[:-1]), line)


class DeterminismTest(unittest.TestCase):

    def test_same_seed_same_bytes_other_seed_other_data(self):
        tmp = tempfile.mkdtemp(prefix="catalogue_seed_")
        self.addCleanup(shutil.rmtree, tmp, True)
        runs = {}
        for name, seed in (("a", "5"), ("b", "5"), ("c", "6")):
            os.mkdir(os.path.join(tmp, name))
            runs[name] = generate(os.path.join(tmp, name), "--objects", "1500", "--seed", seed)
        for i in range(2):
            self.assertTrue(filecmp.cmp(runs["a"][i], runs["b"][i], shallow=False))
            self.assertFalse(filecmp.cmp(runs["a"][i], runs["c"][i], shallow=False))

    def test_sizes_small_and_large_keep_the_exact_count(self):
        for objects in (1, 40, 100000):
            with self.subTest(objects=objects):
                satcat, gp = mc.Generator(objects, 3, mc.dt.date(2026, 1, 20)).generate()
                self.assertEqual(sum(1 for e in satcat if kept(e)), objects)
                ids = [e["OBJECT_ID"] for e in satcat]
                self.assertEqual(len(ids), len(set(ids)))


class HelperTest(unittest.TestCase):

    def test_piece_letters_skip_i_and_o(self):
        cases = ((0, "A"), (7, "H"), (8, "J"), (13, "P"), (23, "Z"), (24, "AA"), (25, "AB"),
                 (47, "AZ"), (48, "BA"), (599, "ZZ"), (600, "AAA"), (601, "AAB"),
                 (600 + 24 * 24 * 24 - 1, "ZZZ"))
        for index, letters in cases:
            self.assertEqual(mc.piece_letters(index), letters, index)

    def test_two_line_number_forms(self):
        for value, form in ((0.0, " 00000-0"), (0.00037082, " 37082-3"), (-1.5e-5, "-15000-4"),
                            (0.999996, " 10000+1")):
            self.assertEqual(mc.tle_exp(value), form, value)
        for number, form in ((5, "00005"), (99999, "99999"), (100000, "A0000"),
                             (339999, "Z9999"), (340000, None)):
            self.assertEqual(mc.tle_number(number), form, number)


class FixtureTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(FIXTURES, "manifest.json"), encoding="utf-8") as f:
            cls.manifest = json.load(f)

    def test_committed_fixtures_are_what_the_generator_makes(self):
        tmp = tempfile.mkdtemp(prefix="fixtures_")
        self.addCleanup(shutil.rmtree, tmp, True)
        made = mc.write_fixtures(tmp)
        for name in made:
            self.assertTrue(filecmp.cmp(os.path.join(tmp, name), os.path.join(FIXTURES, name),
                                        shallow=False),
                            "%s is stale: run tools/make_catalogue.py --fixtures tools/fixtures"
                            % name)
        listed = set(self.manifest) | {"manifest.json"}
        self.assertEqual(listed, set(os.listdir(FIXTURES)) - {"README.md"})

    def test_each_fixture_reads_as_the_manifest_says(self):
        for name, expect in sorted(self.manifest.items()):
            if expect.get("captured"):
                continue
            with self.subTest(name):
                with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
                    raw = f.read()
                self.assertLess(len(raw), 16 * 1024)
                try:
                    doc = json.loads(raw)
                except ValueError:
                    doc = None
                self.assertEqual(doc is not None, expect["parses"])
                if not expect["parses"] and "complete_ids" in expect:
                    done = mc.complete_entries(raw)
                    self.assertEqual([e["OBJECT_ID"] for e in done], expect["complete_ids"])
                if doc is None or "entries" not in expect:
                    continue
                entries = doc if isinstance(doc, list) else []
                self.assertEqual(len(entries), expect["entries"])
                if "kept" in expect:
                    self.assertEqual(sum(1 for e in entries if kept(e)), expect["kept"])
                if "kept_ids" in expect:
                    self.assertEqual([e["OBJECT_ID"] for e in entries if kept(e)],
                                     expect["kept_ids"])
                if "kept_per_entry" in expect:
                    self.assertEqual([kept(e) for e in entries], expect["kept_per_entry"])

    def test_tiny_catalogue_edge_cases(self):
        with open(os.path.join(FIXTURES, "satcat_tiny.json"), encoding="utf-8") as f:
            tiny = json.load(f)
        ids = [e["OBJECT_ID"] for e in tiny]
        self.assertEqual(ids, sorted(ids))
        for oid in ("1998-067A", "1998-067AA", "1998-067AB", "1998-067ABA", "1998-067B"):
            self.assertIn(oid, ids)
        decades = {int(e["OBJECT_ID"][:3]) for e in tiny if kept(e)}
        self.assertEqual(decades, set(range(195, 203)))
        self.assertTrue(any(int(i[5:8]) > 250 for i in ids))
        comments = {e["COMMENT"] for e in tiny}
        self.assertTrue(any(c and c.startswith("DOCKED TO") for c in comments))
        self.assertIn("", comments)
        self.assertIn("DOCKED", comments)
        apogees = [e["APOGEE"] for e in tiny]
        self.assertIn("0", apogees)
        self.assertIn(None, apogees)
        self.assertEqual(self.manifest["satcat_tiny.json"]["end_id"],
                         "%04d-001AAA" % (int(self.manifest["satcat_tiny.json"]["last_kept"][:4])
                                          + 1))


if __name__ == "__main__":
    unittest.main()
