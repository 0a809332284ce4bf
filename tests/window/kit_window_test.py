#!/usr/bin/env python3
"""The kit in a real window: runs tools/kit_demo under the display in DISPLAY
(the test script starts an Xvfb), takes a screenshot once its first frames are
drawn and checks the pixels of the shapes it draws, its input events and that
ESC, SIGTERM, SIGINT and SIGHUP end it cleanly with one exit call. Every wait is for a
line the demo writes, with a time-out generous enough for a busy machine; the
frame rate is measured by bench/run_loop_bench, and the frame limiter is checked
on a manual clock by the unit tests."""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = None


def screenshot():
    """The whole screen as (width, height, rows of RGB bytes), via ImageMagick."""
    data = subprocess.run(["import", "-window", "root", "ppm:-"], check=True,
                          capture_output=True, timeout=30).stdout
    # P6 header: magic, width, height, maxval, each followed by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    assert fields[0] == b"P6", fields[0]
    w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    step = 2 if maxval > 255 else 1
    pixels = data[pos:]
    assert len(pixels) >= w * h * 3 * step

    def px(x, y):
        i = (y * w + x) * 3 * step
        return tuple(pixels[i + c * step] for c in range(3))
    return w, h, px


class Demo:
    """kit_demo running in the background, its standard error in a file."""

    def __init__(self, *args):
        self.err = tempfile.NamedTemporaryFile(prefix="kit_demo_", suffix=".err", delete=False)
        self.out = tempfile.NamedTemporaryFile(prefix="kit_demo_", suffix=".out", delete=False)
        self.proc = subprocess.Popen([os.path.join(BUILD, "kit_demo"), *args],
                                     stdout=self.out, stderr=self.err)

    def stderr(self):
        with open(self.err.name) as f:
            return f.read()

    def stdout(self):
        with open(self.out.name, "rb") as f:
            return f.read()

    def wait_for(self, text, timeout=60.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.stderr():
                return True
            if self.proc.poll() is not None:
                return text in self.stderr()
            time.sleep(0.05)
        return False

    def finish(self, timeout=60.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for f in (self.err, self.out):
            f.close()
            os.unlink(f.name)


def near(a, b, tol=8):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


BG = (50, 50, 50)


class KitWindowTest(unittest.TestCase):
    def setUp(self):
        self.demos = []

    def tearDown(self):
        for d in self.demos:
            d.close()

    def start(self, *args):
        """The demo with its first frames on the screen."""
        d = Demo(*args)
        self.demos.append(d)
        self.assertTrue(d.wait_for("window "), "the demo did not open its window:\n" + d.stderr())
        self.assertTrue(d.wait_for("3 frames drawn"), "the demo drew no frames:\n" + d.stderr())
        return d

    def assertCleanExit(self, d, rc):
        err = d.stderr()
        self.assertEqual(rc, 0, err)
        self.assertEqual(err.count("exit called"), 1, err)
        self.assertEqual(d.stdout(), b"", "the kit must write nothing on standard output")

    def test_shapes_and_full_screen(self):
        d = self.start("--seconds", "600")
        w, h, px = screenshot()
        d.proc.send_signal(signal.SIGTERM)
        rc = d.finish()
        self.assertCleanExit(d, rc)
        err = d.stderr()
        # Window mode 1 takes the monitor's size, not the 800x600 asked for.
        self.assertIn("window %dx%d" % (w, h), err)
        self.assertIn("size before the loop %dx%d" % (w, h), err)
        self.assertNotIn("frame number changed", err)

        cases = [
            ("background", (20, 20), BG),
            ("corner rect inside", (101, 101), (255, 0, 0)),
            ("corner rect last pixel", (299, 199), (255, 0, 0)),
            ("corner rect right edge excluded", (300, 150), BG),
            ("centre rect", (451, 101), (0, 255, 0)),
            ("centre rect left of it", (449, 150), BG),
            ("disc centre", (200, 400), (0, 0, 255)),
            ("disc near rim", (200, 353), (0, 0, 255)),
            ("disc outside", (200, 346), BG),
            ("outline circle inside", (500, 400), BG),
            ("rotated bar", (300, 690), (255, 0, 255)),
            ("rotated bar not along x", (390, 600), BG),
            ("texture top-left", (725, 425), (255, 0, 0)),
            ("texture top-right", (775, 425), (0, 255, 0)),
            ("texture bottom-left", (725, 475), (0, 0, 255)),
            ("texture bottom-right", (775, 475), (255, 255, 255)),
            ("frame buffer upright: white top-left", (875, 425), (255, 255, 255)),
            ("frame buffer blue bottom-left", (875, 475), (0, 0, 255)),
            ("frame buffer blue top-right", (925, 425), (0, 0, 255)),
            ("above the sphere", (600, 585), BG),
        ]
        for name, (x, y), want in cases:
            with self.subTest(name):
                self.assertTrue(near(px(x, y), want), "%s at (%d,%d): %s, want %s" % (name, x, y, px(x, y), want))

        # The outline circle of radius 80 about (500, 400): one or two lit pixels where it crosses
        # each axis, nothing just inside.
        ring = [x for x in range(570, 591) if px(x, 400)[0] > 150]
        self.assertTrue(ring and min(ring) >= 578 and max(ring) <= 581, ring)
        ring = [y for y in range(310, 331) if px(500, y)[0] > 150]
        self.assertTrue(ring and min(ring) >= 319 and max(ring) <= 322, ring)
        # The 5-pixel yellow line at y = 100.
        rows = [y for y in range(90, 111) if near(px(800, y), (255, 255, 0))]
        self.assertEqual(len(rows), 5, rows)
        self.assertTrue(97 <= rows[0] <= 99, rows)
        # Bitmap text "HELLO KIT": 9 characters of 8 pixels, baseline at y = 300.
        lit = [(x, y) for x in range(690, 800) for y in range(280, 310) if px(x, y)[0] > 150]
        self.assertGreater(len(lit), 40)
        self.assertGreaterEqual(min(x for x, _ in lit), 700)
        self.assertLessEqual(max(x for x, _ in lit), 700 + 9 * 8)
        self.assertLessEqual(max(y for _, y in lit), 300)
        self.assertGreaterEqual(min(y for _, y in lit), 300 - 13)
        # The sphere is lit from the left: bright on the left, dark on the right.
        left, right = px(560, 650), px(640, 650)
        self.assertGreater(sum(left), sum(right) + 150, (left, right))

    def test_termination_signals_end_the_loop_with_one_exit(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                d = self.start("--seconds", "600")
                d.proc.send_signal(sig)
                self.assertCleanExit(d, d.finish())

    def test_input_events_and_escape(self):
        d = self.start("--seconds", "600")

        def xdo(*args):
            subprocess.run(["xdotool", *args], check=True, timeout=10)
        xdo("mousemove", "300", "200")
        self.assertTrue(d.wait_for("mouseMoved 300 200", 30), d.stderr())
        xdo("click", "1")
        self.assertTrue(d.wait_for("mouseReleased 300 200 0", 30), d.stderr())
        self.assertIn("mousePressed 300 200 0", d.stderr())
        xdo("mousedown", "1")
        xdo("mousemove", "310", "210")
        self.assertTrue(d.wait_for("mouseDragged 310 210 0", 30), d.stderr())
        xdo("mouseup", "1")
        self.assertTrue(d.wait_for("mouseReleased 310 210 0", 30), d.stderr())
        # Character codes: "F" is 70; "f" is 102 and toggles full screen (to the 800x600 window and back).
        xdo("key", "shift+f")
        self.assertTrue(d.wait_for("keyPressed 70", 30), d.stderr())
        xdo("key", "f")
        self.assertTrue(d.wait_for("keyPressed 102", 30), d.stderr())
        self.assertTrue(d.wait_for("windowResized 800 600", 30), d.stderr())
        xdo("mousemove", "100", "100")
        xdo("key", "f")
        screen = [l.split()[1] for l in d.stderr().splitlines() if l.startswith("window ")][0]
        self.assertTrue(d.wait_for("windowResized %s" % screen.replace("x", " "), 30), d.stderr())
        xdo("mousemove", "300", "200")
        xdo("key", "Escape")
        rc = d.finish()
        self.assertIn("keyPressed 27", d.stderr())
        self.assertCleanExit(d, rc)


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", default="")
    args, rest = parser.parse_known_args()
    BUILD = args.build
    if not os.environ.get("DISPLAY"):
        print("kit_window_test: no DISPLAY; the test script runs this under Xvfb. Skipped.")
        return 0
    if not os.path.exists(os.path.join(BUILD, "kit_demo")):
        print("kit_window_test: %s/kit_demo is missing (build the kit_demo target)" % BUILD)
        return 1
    prog = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if prog.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
