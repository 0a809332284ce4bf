#!/usr/bin/env python3
"""The program in a real window: the frame loop, the start screen and the main view.

Runs build/lumora with a temporary copy of its data root as the working directory.
1. Start screen: once frames are drawn after the pointer moved, a screenshot shows the
   full-window backdrop, the globe at the centre and the red cursor cross at the
   pointer; the loop keeps drawing and is paced (never faster than its 60 frames a
   second, which only a missing frame limiter could break; a busy machine only slows it).
2. Main view: against the local stand-in service with a small generated catalogue the
   download button and "GO" are pressed with xdotool; the screenshot shows the
   background, the orbit-zone discs at their high-orbit radii (their overlaps darker
   toward the centre) and the cursor cross.
3. SIGTERM ends the program through its exit: "\\nExiting." is the last output.

Every wait is for a condition (a log line, a number of buffer swaps, the pixels a
check looks for) with a time-out generous enough for a busy machine; how fast the loop
runs is measured by bench/run_loop_bench. The buffer swaps come from a small library
preloaded into the program that notes the time of every glfwSwapBuffers call, so the
program prints nothing extra.

Usage: app_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/app_*.png.
"""
import argparse
import collections
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = SOURCE = None
KEEP = False
WIDTH, HEIGHT = 1024, 768
CX, CY = WIDTH // 2, HEIGHT // 2
P2 = (204, 204, 204)
P4 = (50, 50, 50)
RED = (255, 50, 50)

SWAP_LOGGER_C = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
/* Notes the monotonic time of every buffer swap in $LUMORA_FRAME_LOG. */
void glfwSwapBuffers(void *window) {
    static void (*real)(void *);
    static FILE *log;
    if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (!log) {
        const char *path = getenv("LUMORA_FRAME_LOG");
        if (path) log = fopen(path, "w");
    }
    if (log) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        fprintf(log, "%lld.%09ld\n", (long long)ts.tv_sec, ts.tv_nsec);
        fflush(log);
    }
    real(window);
}
"""


def run(*cmd, **kw):
    return subprocess.run(list(cmd), check=True, **kw)


def xdo(*args):
    run("xdotool", *args, timeout=10)


class Screenshot:
    """The whole X screen as RGB bytes, through ImageMagick."""

    def __init__(self, name):
        shots = os.path.join(BUILD, "window-shots")
        os.makedirs(shots, exist_ok=True)
        self.path = os.path.join(shots, "app_%s.png" % name)
        run("import", "-window", "root", self.path, timeout=30)
        self.raw = run("convert", self.path, "-depth", "8", "rgb:-", stdout=subprocess.PIPE).stdout
        size = run("identify", "-format", "%w %h", self.path, stdout=subprocess.PIPE, text=True).stdout.split()
        self.w, self.h = int(size[0]), int(size[1])
        assert len(self.raw) == self.w * self.h * 3, "unexpected screenshot size"

    def px(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.raw[i:i + 3])

    def ring_mode(self, r, samples=360):
        """The most common colour on the circle of radius r about the window centre."""
        c = collections.Counter()
        for k in range(samples):
            a = 2 * math.pi * (k + 0.5) / samples
            c[self.px(int(round(CX + r * math.cos(a))), int(round(CY + r * math.sin(a))))] += 1
        return c.most_common(1)[0]


def near(c, ref, tol=4):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def blend(under, over=(102, 102, 102), alpha=50, times=1):
    """`over` at alpha/255 drawn `times` times over `under`."""
    c = under
    for _ in range(times):
        c = tuple(u + (o - u) * alpha / 255.0 for u, o in zip(c, over))
    return tuple(int(round(v)) for v in c)


class Program:
    """lumora in a private copy of its data root, with its frame times logged."""

    def __init__(self, workdir, env_extra=None):
        self.workdir = workdir
        self.frame_log = os.path.join(workdir, "frames.log")
        self.out_path = os.path.join(workdir, "stdout.txt")
        self.err_path = os.path.join(workdir, "stderr.txt")
        env = dict(os.environ)
        env.update(env_extra or {})
        env["LUMORA_DATA"] = workdir      # the private copy is the data root
        env["LD_PRELOAD"] = SWAP_LOGGER
        env["LUMORA_FRAME_LOG"] = self.frame_log
        self.out = open(self.out_path, "wb")
        self.err = open(self.err_path, "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen([os.path.join(BUILD, "lumora")], cwd=workdir, env=env,
                                     stdout=self.out, stderr=self.err)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_line(self, start, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(l.startswith(start) for l in self.stdout().splitlines()):
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        return any(l.startswith(start) for l in self.stdout().splitlines())

    def frames(self):
        try:
            with open(self.frame_log) as f:
                return [float(l) for l in f if l.strip()]
        except FileNotFoundError:
            return []

    def wait_for_frames(self, count, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            if len(self.frames()) >= count:
                return True
            time.sleep(0.05)
        return len(self.frames()) >= count

    def wait_for_more_frames(self, count, timeout):
        """Waits until `count` more buffer swaps than now have happened."""
        return self.wait_for_frames(len(self.frames()) + count, timeout)

    def wait_for_span(self, seconds, timeout):
        """Waits until the swaps logged span `seconds` of the program's run."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            f = self.frames()
            if len(f) >= 2 and f[-1] - f[0] >= seconds:
                return True
            time.sleep(0.05)
        return False

    def terminate(self, timeout=60):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            rc = self.proc.wait()
        self.out.close()
        self.err.close()
        return rc

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        self.err.close()


def fresh_workdir(tmp, name):
    """A copy of the prepared data root without credentials or downloads of earlier runs."""
    dst = os.path.join(tmp, name)
    shutil.copytree(os.path.join(BUILD, "data"), dst, symlinks=True,
                    ignore=shutil.ignore_patterns("auth.json", "cookies.txt", "spaceTrackQuery_*"))
    return dst


class AppWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lumora_app_window_")
        cls.xvfb = None
        if not os.environ.get("DISPLAY"):
            display = ":%d" % (150 + os.getpid() % 100)
            cls.xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                                         "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
            os.environ["DISPLAY"] = display
            for _ in range(600):
                if subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    break
                time.sleep(0.1)
        if not os.path.isdir(os.path.join(BUILD, "data")):
            run("bash", os.path.join(SOURCE, "scripts", "prepare-data.sh"), os.path.join(BUILD, "data"))
        global SWAP_LOGGER
        src = os.path.join(cls.tmp, "swap_logger.c")
        with open(src, "w") as f:
            f.write(SWAP_LOGGER_C)
        SWAP_LOGGER = os.path.join(cls.tmp, "swap_logger.so")
        run("cc", "-shared", "-fPIC", "-O2", "-o", SWAP_LOGGER, src, "-ldl")
        cls.service = None

    @classmethod
    def tearDownClass(cls):
        if cls.service and cls.service.poll() is None:
            cls.service.terminate()
            cls.service.wait(timeout=10)
        if cls.xvfb:
            cls.xvfb.terminate()
            cls.xvfb.wait(timeout=10)
        if KEEP:
            print("kept " + cls.tmp)
        else:
            shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.kill()

    def start(self, name, env_extra=None):
        p = Program(fresh_workdir(self.tmp, name), env_extra)
        self.programs.append(p)
        return p

    def assertPacedTo60(self, program, what):
        """Frames keep coming, and never faster than the target: in any stretch of at least
        three seconds the limiter lets through at most one frame per period plus the few
        it makes up after a late one, so a busy machine cannot push the count over."""
        self.assertTrue(program.wait_for_span(4.0, 120), "%s: the loop stopped drawing\n%s"
                        % (what, program.stderr()))
        times = program.frames()
        times = [t for t in times if t >= times[0] + 1.0]   # the window's first second aside
        span = times[-1] - times[0]
        print("%s: %d frames in %.2f s" % (what, len(times), span))
        self.assertLessEqual(len(times) - 1, 60 * span + 6, "%s: %d frames in %.2f s: the loop is not paced to 60"
                             % (what, len(times), span))

    def settled_shot(self, name, checks, timeout=90):
        """Screenshots until `checks(shot)` holds: it fails (AssertionError) while the screen
        is not yet as it should be. After the time-out the last failure stands."""
        deadline = time.monotonic() + timeout
        while True:
            shot = Screenshot(name)
            try:
                checks(shot)
                return shot
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
            time.sleep(0.25)

    def assertCursorCross(self, shot, x, y):
        # The cross is drawn one unit toward the viewer, so the perspective may move it by
        # a fraction of a pixel: its centre is looked for within one pixel of the pointer.
        arms = ((0, 0), (3, 3), (-3, -3), (3, -3), (-3, 3), (7, 0), (-7, 0), (0, 7), (0, -7))
        gaps = ((5, 0), (0, -5), (11, 0), (0, 11))   # between arms and ring, and outside
        def is_red(px, py):
            return near(shot.px(px, py), RED, 40)
        found = [(cx, cy) for cx in (x - 1, x, x + 1) for cy in (y - 1, y, y + 1)
                 if all(is_red(cx + dx, cy + dy) for dx, dy in arms)
                 and not any(is_red(cx + dx, cy + dy) for dx, dy in gaps)]
        self.assertTrue(found, "no cursor cross about (%d,%d); see %s" % (x, y, shot.path))

    def assertExitsCleanly(self, program):
        rc = program.terminate()
        self.assertEqual(rc, 0, program.stderr())
        self.assertTrue(program.stdout().endswith("\nExiting."), program.stdout()[-200:])

    def test_start_screen_frame_loop(self):
        p = self.start("start")
        self.assertTrue(p.wait_for_frames(10, 120), "no frames drawn:\n" + p.stderr())
        # The pointer moves once the window is there, so the program sees it move.
        xdo("mousemove", "840", "160")
        xdo("mousemove", "850", "150")
        self.assertTrue(p.wait_for_more_frames(3, 60), "no frames after the move:\n" + p.stderr())

        def start_screen(shot):
            # The backdrop fills the window (the palette's light role) wherever nothing else is drawn.
            for x, y in ((20, 20), (1000, 20), (20, 700), (512, 150), (512, 620), (300, 600)):
                self.assertTrue(near(shot.px(x, y), P2), "backdrop at (%d,%d): %s" % (x, y, shot.px(x, y)))
            # The textured globe at the centre, as large as the geosynchronous orbit (74 px).
            globe = [shot.px(CX + dx, CY + dy) for dx in range(-50, 51, 10) for dy in range(-50, 51, 10)]
            not_backdrop = [c for c in globe if not near(c, P2, 10)]
            self.assertGreater(len(not_backdrop), 0.9 * len(globe), "the globe is missing")
            for x, y in ((CX + 80, CY + 80), (CX, CY - 85), (CX, CY + 85)):
                self.assertTrue(near(shot.px(x, y), P2), "outside the globe (%d,%d): %s" % (x, y, shot.px(x, y)))
            self.assertCursorCross(shot, 850, 150)

        self.settled_shot("start_screen", start_screen)
        self.assertIsNone(p.proc.poll(), p.stderr())
        self.assertPacedTo60(p, "start screen")
        self.assertExitsCleanly(p)

    def start_service(self):
        """The stand-in service on loopback with a generated catalogue; returns its address."""
        demo = os.path.join(self.tmp, "demo")
        os.makedirs(demo, exist_ok=True)
        tools = os.path.join(SOURCE, "tools")
        run("bash", os.path.join(tools, "make_test_ca.sh"), os.path.join(demo, "ca"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        satcat, gp = os.path.join(demo, "satcat.json"), os.path.join(demo, "gp.json")
        run(sys.executable, os.path.join(tools, "make_catalogue.py"), "--objects", "3000",
            "--out-satcat", satcat, "--out-gp", gp, stdout=subprocess.DEVNULL)
        creds = os.path.join(demo, "service_auth.json")
        with open(creds, "w") as f:
            f.write('{ "email": "demo@example.org", "password": "demo-password" }\n')
        os.chmod(creds, 0o600)
        svc = subprocess.Popen([sys.executable, os.path.join(tools, "standin_service.py"), "--port", "0",
                                "--cert", os.path.join(demo, "ca", "server.pem"),
                                "--key", os.path.join(demo, "ca", "server.key"),
                                "--credentials", creds, "--satcat", satcat, "--gp", gp, "--quiet"],
                               stdout=subprocess.PIPE, text=True)
        type(self).service = svc
        first = svc.stdout.readline().split()
        self.assertEqual(first[:1], ["PORT"], "the stand-in service did not start")
        return "https://127.0.0.1:" + first[1], os.path.join(demo, "ca", "ca.pem"), creds

    def press(self, program, x, y, line, timeout=120.0):
        """Moves onto (x, y) in two steps and clicks, again until the program's log line
        shows (a button that is not drawn yet takes no click)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            xdo("mousemove", str(x - 6), str(y - 4))
            time.sleep(0.1)
            xdo("mousemove", str(x), str(y))
            time.sleep(0.2)
            xdo("click", "1")
            if program.wait_for_line(line, 3):
                return
        self.fail("no %r after clicking (%d,%d):\n%s" % (line, x, y, program.stdout()[-2000:]))

    def test_main_view_zone_discs(self):
        url, ca, creds = self.start_service()
        env = {"SPACETRACK_URL": url, "CURL_CA_BUNDLE": ca}
        p = self.start("main", env)
        shutil.copy(creds, os.path.join(p.workdir, "auth.json"))
        os.chmod(os.path.join(p.workdir, "auth.json"), 0o600)

        # The download button shows once the title rows are typed (about 4.5 s of frames);
        # the press is repeated until the program takes it.
        self.assertTrue(p.wait_for_frames(10, 120), "no frames drawn:\n" + p.stderr())
        fetch_left = int(WIDTH * 0.75) - (2 * 2 + 8 * 38) // 2
        self.press(p, fetch_left + 30, CY - 24, "dl button pressed")
        self.assertTrue(p.wait_for_line("timeDataFetched_time = ", 180),
                        "the download did not finish:\n" + p.stdout()[-2000:] + p.stderr()[-2000:])
        self.press(p, CX, CY, "go button pressed")
        self.assertTrue(p.wait_for_line("Satellite data allocated internally.", 120),
                        "the main view did not start:\n" + p.stdout()[-2000:])
        xdo("mousemove", "900", "650")
        self.assertTrue(p.wait_for_more_frames(3, 60), "no frames after the move:\n" + p.stderr())

        # At 570 km per pixel: Earth 11.18 px, low-orbit zone to 14.69 px, geosynchronous to
        # 73.96 px. Each translucent disc darkens what lies under it once more; the objects'
        # lines cross the discs, so the commonest colour around each circle is compared.
        geo_band, leo_band, earth = blend(P4, times=1), blend(P4, times=2), blend(P4, times=4)
        cases = [("earth", 7, earth), ("low orbit", 13, leo_band), ("medium orbit", 25, geo_band),
                 ("medium orbit", 50, geo_band), ("inside the geosynchronous edge", 72, geo_band),
                 ("outside the geosynchronous edge", 76, P4), ("outside", 120, P4)]

        def main_view(shot):
            for x, y in ((1000, 300), (700, 600), (300, 700), (1000, 500)):
                self.assertTrue(near(shot.px(x, y), P4), "background at (%d,%d): %s" % (x, y, shot.px(x, y)))
            for name, r, want in cases:
                colour, count = shot.ring_mode(r)
                self.assertTrue(near(colour, want, 3), "%s, r=%d: %s (%d of 360), want %s"
                                % (name, r, colour, count, want))
            self.assertCursorCross(shot, 900, 650)

        self.settled_shot("main_view", main_view)
        self.assertExitsCleanly(p)


def main():
    global BUILD, SOURCE, KEEP
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args, rest = ap.parse_known_args()
    BUILD, SOURCE, KEEP = os.path.abspath(args.build), os.path.abspath(args.source), args.keep
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
