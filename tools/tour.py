#!/usr/bin/env python3
"""The scripted tour: drives the real program under X (Xvfb at 1024x768, DISPLAY given
by the caller) with real pointer events through xdotool, against the local stand-in
service with a generated catalogue, along the main road a user takes:

  start screen and typed title; "FETCH SATELLITE DATA"; the live progress table; "GO";
  low orbit; hover and choose a decade, a year, a launch number and the piece letters
  down to one object; its orbit, card and "< GO BACK"; back out ring by ring; the
  launch-number ring of a year with many launches; the menu closed and open again;
  medium and high orbit; perigee and apogee views; "ORBITAL ZONE INFO" with the mouse
  around the altitude scale; "RELOAD DATA", then "CANCEL & GO BACK"; "f"; ESC.

Then the same start with a refused login and with the service down: the failure line
shows on the start screen, and a second try (right credentials / service up) works.
And a good download followed, after "RELOAD DATA", by an empty catalogue answer and by a
rate-limited login: each failure line shows, the download is offered again, and the files
and the catalogue from before stay.

Every step saves a screenshot into OUT (NN-run-step.png), checks pixels where a fault
would show and the program's log lines of that step. Nothing waits a fixed time for the
program: each step waits for its log lines, and a screenshot is taken again until what
it checks is drawn, each with a time-out generous enough for a busy machine (the short
sleeps left only pace the pointer). Exit status 0 when every check held; the failing
check, the log tail and the screenshot name otherwise.

  tools/tour.py --build BUILD_DIR --out OUT_DIR [--objects 10000] [--runs main,refused,down,kept]
                [--readme-shots DIR] [--keep]
"""
import argparse
import collections
import json
import math
import os
import pty
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import zlib

try:
    import numpy as np
except ImportError:
    # scripts/install-deps.sh installs numpy for the system's own interpreter (Debian's
    # python3-numpy); a python3 found earlier on PATH (a pyenv or a virtual environment) may
    # not have it: the tour starts again under /usr/bin/python3 before it has started anything.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") \
            and subprocess.run(["/usr/bin/python3", "-c", "import numpy"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL).returncode == 0:
        sys.stdout.flush()
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 1024, 768
CX, CY = W // 2, H // 2
P0 = (204, 255, 0)      # highlight
P2 = (204, 204, 204)    # light grey
P3 = (102, 102, 102)    # grey
P4 = (50, 50, 50)       # background of the main view
EMAIL, PASSWORD = "demo@example.org", "demo-password"
WAIT = 120              # seconds a log line or a picture may take on a busy machine


class TourFailure(Exception):
    pass


class Steady:
    """Whether a value read from successive screenshots has stayed the same for `seconds`:
    a picture that moves (a tween) is measured only once it has come to rest."""

    def __init__(self, seconds=1.0):
        self.seconds = seconds
        self.value = self.since = None

    def __call__(self, value):
        now = time.time()
        if self.since is None or value != self.value:
            self.value, self.since = value, now
        return now - self.since >= self.seconds


# ---------------------------------------------------------------------------- pixels

class Shot:
    """A screenshot of the whole X screen, read as RGB bytes (`raw`) and as an array of them
    (`pixels`, H x W x 3), looked at a box at a time with array operations."""

    def __init__(self, path, ppm=None):
        """The picture in file `path`, or the PPM bytes `ppm` of a screen grab saved there."""
        self.path = path
        if ppm is None:
            ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                                 stdout=subprocess.PIPE).stdout
        head = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        raw = ppm[head.end():] if head else b""
        if not head or (int(head.group(1)), int(head.group(2))) != (W, H) or len(raw) != W * H * 3:
            raise TourFailure("%s is not a %dx%d screenshot" % (path, W, H))
        self.raw = raw
        self.pixels = np.frombuffer(raw, dtype=np.uint8).reshape(H, W, 3)

    def save(self):
        """The picture as an RGB PNG file at `path`: rows unfiltered, compressed at zlib's
        fastest level (a screenshot is mostly flat colour)."""
        rows = np.zeros((H, 1 + W * 3), dtype=np.uint8)   # each row: filter type 0, then its bytes
        rows[:, 1:] = self.pixels.reshape(H, W * 3)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(rows.tobytes(), 1)) + chunk(b"IEND", b""))
        with open(self.path + ".part", "wb") as f:
            f.write(png)
        os.replace(self.path + ".part", self.path)

    def px(self, x, y):
        x, y = int(round(x)), int(round(y))
        if not (0 <= x < W and 0 <= y < H):
            return None
        i = (y * W + x) * 3
        return tuple(self.raw[i:i + 3])

    def mask(self, x0, y0, x1, y1, test, step=1):
        """Which pixels of the box [x0, x1) x [y0, y1) (clipped to the screen, every `step`th
        row and column) pass test, as a 2-d array."""
        x0, y0, x1, y1 = max(0, int(x0)), max(0, int(y0)), min(W, int(x1)), min(H, int(y1))
        box = self.pixels[y0:max(y0, y1):step, x0:max(x0, x1):step]
        if box.size == 0:
            return np.zeros(box.shape[:2], dtype=bool)
        hit = test(channels(box))
        if not (isinstance(hit, np.ndarray) and hit.dtype == bool and hit.shape == box.shape[:2]):
            raise TypeError("the pixel test %r does not answer an array of pixels with one bool each"
                            % getattr(test, "__name__", test))
        return hit

    def count(self, x0, y0, x1, y1, test, step=1):
        return int(self.mask(x0, y0, x1, y1, test, step).sum())

    def find_first_x(self, x0, x1, y0, y1, test):
        """The smallest x in [x0, x1) with a pixel of the rows [y0, y1) passing test."""
        columns = self.mask(x0, y0, x1, y1, test).any(axis=0)
        return int(max(0, int(x0)) + np.argmax(columns)) if columns.any() else None


# A pixel test takes one pixel (an (r, g, b) tuple, or None off the screen) or an array of
# pixels (..., 3) and answers for each: a bool (numpy's, so that ~ negates it too) or an
# array of them. Shot.count hands it a box of pixels at once, so a test written for it
# combines its parts with &, | and ~, not with and, or, not.

def channels(c):
    """A pixel or an array of pixels as ints, wide enough for sums and differences."""
    return np.asarray(c, dtype=np.int32)


def total(c):
    """The sum of the three channels."""
    return channels(c).sum(axis=-1)


def true_runs(mask):
    """The runs of True along the rows of a 2-d mask: arrays (row, start, end), end
    exclusive, in reading order."""
    edges = np.diff(np.pad(mask, ((0, 0), (1, 1))).astype(np.int8), axis=1)
    rows, starts = np.nonzero(edges == 1)
    _, ends = np.nonzero(edges == -1)
    return rows, starts, ends


def near(c, ref, tol=14):
    if c is None:
        return np.False_
    return np.all(np.abs(channels(c) - np.asarray(ref, dtype=np.int32)) <= tol, axis=-1)


def is_bg(c):
    return near(c, P4, 6)


def not_bg(c):
    return c is not None and ~near(c, P4, 10)


def is_light(c):        # light grey text and lines (the palette's light role and the lines' own colours)
    return c is not None and total(c) / 3 > 150


def is_highlight(c):    # the palette's highlight, yellow-green
    if c is None:
        return np.False_
    c = channels(c)
    return (c[..., 1] > 170) & (c[..., 0] > 120) & (c[..., 2] < 110)


def clear_of_menu(a0, a1, radius):
    """The angle in [a0, a1] (screen degrees) nearest the middle whose point at `radius`
    lies clear of the control menu in the top-left corner (it holds the rings' hover
    while the mouse is over it) and of the bars along the bottom."""
    mid = (a0 + a1) / 2.0
    half = (a1 - a0) / 2.0
    for k in range(0, 41):
        for sign in (1, -1):
            a = mid + sign * half * 0.9 * k / 40.0
            x, y = polar(a, radius)
            if not (x < 260 and y < 420) and y < H - 40:
                return a
    return mid


def polar(angle_deg, radius):
    a = math.radians(angle_deg)
    return CX + radius * math.cos(a), CY + radius * math.sin(a)


# ---------------------------------------------------------------------------- the catalogue model

def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def keeps(entry):
    comment = entry.get("COMMENT") or ""
    if not isinstance(comment, str):
        comment = ""
    if comment and not comment.startswith("DOCKED TO"):
        return False
    try:
        return float(entry.get("APOGEE") or 0) > 0
    except (TypeError, ValueError):
        return False


def adjust_spacing(a, raw, limit_deg):
    """The rings' spacing adjustment (too narrow items widened to 2 degrees, the overflow
    taken back from the largest item on), in degrees."""
    a = list(a)
    n = len(a)
    gaps = []
    prev_adj = prev_raw = 0.0
    for k in range(n):
        gap = raw[k] - prev_raw if k > 0 else 0.0
        gaps.append(gap)
        if gap < 1.0:
            if k > 0:
                a[k] = prev_adj + 2.0
        elif a[k] < prev_adj or a[k] - prev_adj < 1.0:
            a[k] = ((raw[k] - prev_raw) + (prev_adj - a[k])) + a[k]
        prev_adj = a[k]
        prev_raw = raw[k]
    overflow = prev_adj - limit_deg
    largest = max(range(n), key=lambda k: (gaps[k], -k))
    text = lambda d: ("%g" % f32(math.radians(d)))[:4]
    start = next((k for k in range(n) if text(gaps[k]) == text(gaps[largest])), n)
    if start == n or abs(overflow) < 1e-9:
        return a
    width = a[start] - a[start - 1] if start > 0 else 0.0
    if overflow > 0 and (start == 0 or width <= overflow):
        s, e = a[0], a[-1]
        if e > s and limit_deg > s:
            a = [a[0]] + [s + (x - s) * (limit_deg - s) / (e - s) for x in a[1:]]
            a[-1] = limit_deg
        return a
    return a[:start] + [x - overflow for x in a[start:]]


class Catalogue:
    """The kept records of the generated catalogue, in the order the program keeps them,
    and where the rings of each level put an item (ring-frame degrees)."""

    def __init__(self, satcat_path):
        with open(satcat_path) as f:
            self.ids = [e.get("OBJECT_ID") or "" for e in json.load(f) if keeps(e)]
        self.n = len(self.ids)

    def unfiltered_angle(self, k):
        """Screen angle of record k in the unfiltered view (degrees, 0 right, clockwise)."""
        return (270.0 + 360.0 * k / (self.n + 1)) % 360.0

    @staticmethod
    def items(selection, key):
        """Start indices (in selection) of the runs of equal key."""
        starts = []
        for j, oid in enumerate(selection):
            if j == 0 or key(oid) != key(selection[j - 1]):
                starts.append(j)
        return starts

    def ring(self, level, selection):
        """(boundaries in ring degrees, item start indices) of ring `level` (1-5) built on
        the objects of the parent selection `selection` (designators in order)."""
        c = len(selection)
        if level == 1:
            v = 360.0 / (c + 1)
            starts = self.items(selection, lambda s: s[:4])
            bounds = [j * v + 7.0 for j in starts] + [354.0]
            for k in range(len(bounds) - 2, -1, -1):      # each item at least 2 degrees
                bounds[k] = min(bounds[k], bounds[k + 1] - 2.0)
            return bounds, starts
        v = 360.0 / (c + 1)
        key = {2: lambda s: s[5:8], 3: lambda s: s[8:9], 4: lambda s: s[9:10], 5: lambda s: s[10:11]}[level]
        first, end, limit = {2: (8, 353, 353), 3: (9, 352, 352), 4: (12, 349, 349), 5: (17, 344, None)}[level]
        starts = self.items(selection, key)
        raw = [float(first)] + [(j + 1) * v for j in starts[1:]] + [float(end)]
        if limit is not None:
            bounds = adjust_spacing(raw, raw, limit)
        else:
            bounds = list(raw)
            for k in range(len(bounds) - 2, -1, -1):
                bounds[k] = min(bounds[k], bounds[k + 1] - 2.0)
        return bounds, starts


# ---------------------------------------------------------------------------- processes

class Program:
    """The program under test; its standard output read line by line by a thread."""

    def __init__(self, build, cwd, env, log_path):
        exe = os.path.join(build, "lumora")
        if not os.access(exe, os.X_OK):
            raise TourFailure("no program at " + exe)
        self.log = open(log_path, "w")
        # Output through a terminal, so it is line-buffered as a user sees it and each
        # step's lines arrive with the step (a pipe would hold them in a buffer).
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST            # no "\r\n" for "\n"
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.proc = subprocess.Popen([exe], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                                     stderr=slave, start_new_session=True)
        os.close(slave)
        self.master = master
        self.lines = []
        self.mark = 0
        self.reader = threading.Thread(target=self._pump, daemon=True)
        self.reader.start()

    def _pump(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:          # the terminal closes when the program has ended
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *done, pending = pending.split(b"\n")
            for raw in done:
                self._add(raw)
        if pending:
            self._add(pending)
        os.close(self.master)

    def _add(self, raw):
        line = raw.decode("utf-8", "replace").rstrip("\r")
        self.lines.append(line)
        self.log.write(line + "\n")
        self.log.flush()

    def since_mark(self):
        return self.lines[self.mark:]

    def set_mark(self):
        self.mark = len(self.lines)

    def has(self, text, since_mark=True, exact=False):
        lines = self.since_mark() if since_mark else self.lines
        return any((l == text) if exact else (text in l) for l in lines)

    def wait(self, text, timeout=WAIT, since_mark=True, exact=False):
        """Waits for a line holding `text`. The time-out is at least WAIT: the wait ends as
        soon as the line arrives, so a generous one costs nothing on a fast machine."""
        end = time.time() + max(timeout, WAIT)
        while time.time() < end:
            if self.has(text, since_mark, exact):
                return True
            if self.proc.poll() is not None:
                time.sleep(0.2)
                return self.has(text, since_mark, exact)
            time.sleep(0.05)
        return False

    def value(self, start, since_mark=True):
        lines = self.since_mark() if since_mark else self.lines
        for l in reversed(lines):
            if l.startswith(start):
                return l[len(start):]
        return None

    def tail(self, n=25):
        return self.lines[-n:]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(2)
        self.log.close()


def boot_clock():
    """Seconds since boot, on the clock the kernel records process starts with."""
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def process_start(pid):
    """When process `pid` started, in boot_clock() seconds (rounded down to a clock tick)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[19]) / os.sysconf("SC_CLK_TCK")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Service:
    def __init__(self, work, satcat, gp, port=0, throttle=2500000, extra=()):
        log = os.path.join(work, "service-%d.log" % time.time_ns())
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "standin_service.py"), "--port", str(port),
             "--cert", os.path.join(work, "ca", "server.pem"), "--key", os.path.join(work, "ca", "server.key"),
             "--email", EMAIL, "--password", PASSWORD, "--satcat", satcat, "--gp", gp,
             "--throttle", str(throttle), "--log", log] + list(extra),
            stdout=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            self.stop()
            raise TourFailure("the stand-in service did not start")
        self.port = int(first[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ---------------------------------------------------------------------------- the tour

class Tour:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.out = os.path.abspath(args.out)
        self.objects = args.objects
        self.keep = args.keep
        self.readme = os.path.abspath(args.readme_shots) if args.readme_shots else None
        self.work = tempfile.mkdtemp(prefix="lumora-tour-")
        self.shot_no = 0
        self.run_name = ""
        self.checks = 0
        self.passed = None       # checks held back while settle tries a screenshot
        self.app = None
        self.services = []
        self.failures = []
        os.makedirs(self.out, exist_ok=True)
        for f in os.listdir(self.out):
            if f.endswith(".png") or f.endswith(".log"):
                os.remove(os.path.join(self.out, f))

    # ------------------------------------------------------------ set-up
    def prepare(self):
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "prepare-data.sh"), os.path.join(self.work, "data")],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["bash", os.path.join(ROOT, "tools", "make_test_ca.sh"), os.path.join(self.work, "ca")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cache = os.path.join(self.build, "tour-cache")
        os.makedirs(cache, exist_ok=True)
        self.satcat = os.path.join(cache, "satcat_%d.json" % self.objects)
        self.gp = os.path.join(cache, "gp_%d.json" % self.objects)
        if not (os.path.exists(self.satcat) and os.path.exists(self.gp)):
            try:
                subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_catalogue.py"),
                                "--objects", str(self.objects), "--out-satcat", self.satcat + ".tmp",
                                "--out-gp", self.gp + ".tmp"], check=True, stdout=subprocess.DEVNULL)
                os.replace(self.satcat + ".tmp", self.satcat)
                os.replace(self.gp + ".tmp", self.gp)
            finally:
                # An interrupted generation leaves no half-written catalogue behind.
                for partial in (self.satcat + ".tmp", self.gp + ".tmp"):
                    if os.path.exists(partial):
                        os.remove(partial)
        self.cat = Catalogue(self.satcat)
        if not os.environ.get("DISPLAY"):
            raise TourFailure("DISPLAY is not set: run under an X server (Xvfb :N -screen 0 1024x768x24)")
        size = subprocess.run(["xdpyinfo"], stdout=subprocess.PIPE, text=True).stdout
        if "dimensions:    %dx%d" % (W, H) not in size:
            raise TourFailure("the X screen is not %dx%d" % (W, H))

    def start_program(self, run, url, password=PASSWORD):
        self.run_name = run
        cwd = os.path.join(self.work, "run-" + run)
        shutil.copytree(os.path.join(self.work, "data"), cwd)
        self.write_auth(cwd, password)
        env = dict(os.environ)
        env["SPACETRACK_URL"] = url
        env["CURL_CA_BUNDLE"] = os.path.join(self.work, "ca", "ca.pem")
        env["LUMORA_DATA"] = cwd   # the run's copy is its data root
        # In a sanitizer build: address and undefined-behaviour reports count; the leak
        # check is left to the unit tests and the soak, since the software GL driver
        # leaves blocks at exit that only its own (unscannable) memory refers to.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        self.cwd = cwd
        self.app = Program(self.build, cwd, env, os.path.join(self.out, "%s.log" % run))
        return self.app

    @staticmethod
    def write_auth(cwd, password):
        path = os.path.join(cwd, "auth.json")
        with open(path, "w") as f:
            json.dump({"email": EMAIL, "password": password}, f)
        os.chmod(path, 0o600)

    def cleanup(self):
        if self.app:
            self.app.stop()
        for s in self.services:
            s.stop()
        if not self.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    # ------------------------------------------------------------ primitives
    def check(self, cond, what):
        if not cond:
            raise TourFailure(what)
        if self.passed is not None:      # settle holds it back until its screenshot holds
            self.passed.append(what)
            return
        self.checks += 1
        print("  ok  " + what, flush=True)

    def expect_log(self, text, timeout=WAIT, exact=False):
        self.check(self.app.wait(text, timeout, exact=exact), 'log line "%s"' % text)

    def shot(self, name):
        self.shot_no += 1
        path = os.path.join(self.out, "%02d-%s-%s.png" % (self.shot_no, self.run_name, name))
        # One ImageMagick process grabs the screen as PPM and the picture file is written here:
        # on a busy machine every process a screenshot starts costs seconds.
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        s = Shot(path, ppm)
        s.save()
        self.last_shot = path
        return s

    def shot_until(self, name, ready, timeout=WAIT, every=0.5):
        """Screenshots until `ready` holds for one (kept) or the time is up (the last kept)."""
        end = time.time() + timeout
        while True:
            time.sleep(every)
            s = self.shot(name)
            if ready(s) or time.time() > end:
                return s
            self.drop(s)

    def drop(self, s):
        os.remove(s.path)
        self.shot_no -= 1

    def settle(self, name, checks, timeout=WAIT):
        """Screenshots until `checks(shot)` runs through without a TourFailure: the wait for
        a picture that a busy machine draws late (or a tween still moves). Only the
        screenshot that held is kept and its checks reported; after the time-out the last
        one and its failure stand. Returns the screenshot."""
        end = time.time() + timeout
        while True:
            s = self.shot(name)
            self.passed = []
            try:
                checks(s)
            except TourFailure:
                if time.time() > end:
                    raise
                self.drop(s)
                time.sleep(0.25)
                continue
            finally:
                passed, self.passed = self.passed, None
            for what in passed:
                self.checks += 1
                print("  ok  " + what, flush=True)
            return s

    def until_drawn(self, name, checks, act, timeout=WAIT, each=10):
        """Does `act` (a click) until `checks` holds for a screenshot within `each` seconds
        of it: for a control that may not take a click yet (a menu still opening)."""
        end = time.time() + timeout
        while True:
            act()
            try:
                return self.settle(name, checks, min(each, max(0.0, end - time.time())))
            except TourFailure:
                if time.time() > end:
                    raise

    @staticmethod
    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True)

    def move(self, x, y, settle=0.15):
        x, y = int(round(x)), int(round(y))
        # A move by one pixel first, so the window sees motion even if the pointer is there.
        self.xdo("mousemove", x + 1, y)
        self.xdo("mousemove", x, y)
        time.sleep(settle)

    def click(self, x, y, settle=0.15):
        self.move(x, y, settle)
        self.xdo("click", 1)
        time.sleep(0.1)

    def key(self, name):
        self.xdo("key", name)

    def click_drawn(self, name, x, y, level):
        """Moves onto ring `level` at (x, y), waits until the ring is drawn there, clicks."""
        self.move(x, y)
        self.settle(name, lambda s: self.check(
            s.count(int(x) - 7, int(y) - 7, int(x) + 8, int(y) + 8, lambda c: ~is_bg(c)) > 10,
            "ring %d is drawn at (%d,%d)" % (level, x, y)))
        self.click(x, y)

    def until(self, condition, timeout=WAIT):
        """Whether `condition()` came to hold within the time-out."""
        end = time.time() + timeout
        while not condition():
            if time.time() > end or self.app.proc.poll() is not None:
                return condition()
            time.sleep(0.05)
        return True

    def step(self, title, mark=True):
        print("%s: %s" % (self.run_name, title), flush=True)
        if mark:
            self.app.set_mark()

    # ------------------------------------------------------------ geometry read from the log
    def menu_geometry(self):
        h = float(self.app.value("originalTitleBoxHeight = ", since_mark=False) or 54)
        t = h - 27                       # the title's text height
        zoom_y = 10 + h + t + 5 + 17.5   # centre line of the ZOOM picture
        view_top = 10 + h + 45 + 15
        view_y = view_top + t + 5 + 17.5
        mode_top = view_top + 60 + 5
        zone_box = mode_top + t + 5
        return {
            "low": (15 + 40, zoom_y), "medium": (15 + 104, zoom_y), "high": (15 + 161, zoom_y),
            "apogee": (61 + 68, view_y), "perigee": (18 + 11, view_y),
            "zoneinfo": (25, zone_box + 10), "timeframe": (25, zone_box + 35),
            "title_line_y": 10 + h,
        }

    # ------------------------------------------------------------ the main road
    def main_run(self):
        # Slow enough that the download runs for half a minute: the progress table takes one
        # meter byte a frame, so it shows curl's meter only after some 240 frames.
        svc = Service(self.work, self.satcat, self.gp, throttle=500000)
        self.services.append(svc)
        app = self.start_program("main", "https://127.0.0.1:%d" % svc.port)
        cat = self.cat

        self.step("start screen, title typed")
        self.title_waits_two_seconds(app)
        self.check(app.wait("originalTitleBoxHeight = "), "the program starts and sets up its menu")
        button = lambda c: c is not None and total(c) < 360
        s = self.shot_until("start-title", lambda s: s.count(600, 350, 780, 372, button) > 60)
        self.check(s.count(205, 345, 345, 380, lambda c: c is not None and total(c) < 300) > 150,
                   'the title "Lumora_v0.9" is typed in dark letters left of the globe')
        self.check(s.count(600, 350, 780, 372, lambda c: c is not None and total(c) < 360) > 60,
                   'the "FETCH SATELLITE DATA" button is drawn')
        self.check(s.count(610, 385, 925, 430, lambda c: near(c, P4, 8)) > 2000,
                   "the fetch rows start as dark boxes right of the globe")
        self.check(not app.has("Exiting."), "the program runs")

        self.step('"FETCH SATELLITE DATA" and the live progress table')
        self.move(690, 360)
        time.sleep(0.3)   # the picture is for the record
        self.shot("fetch-hovered")
        self.click(690, 360)
        self.expect_log("dl button pressed", 5)
        self.expect_log("resetupDownloadVarsOnce = 1", 5)
        self.expect_log("Child process running...", 10)
        self.move(900, 620)

        def table(t):
            # The table shows only while curl runs: a download that ended first fails the step.
            self.check(not app.has("Data retrieval finished."), "the download is still running")
            self.check(t.count(50, 28, 840, 52, lambda c: near(c, P4, 10), step=2) > 800,
                       "the progress table's cells are drawn along the top while curl runs")
            self.check(t.count(50, 28, 840, 52, is_light, step=1) > 80,
                       "the progress table shows characters of curl's meter")
            self.check(t.count(370, 170, 650, 570, lambda c: near(c, P4, 10), step=3) > 500,
                       "the last meter character is drawn large behind the table")

        try:
            self.settle("progress", table)
        except TourFailure as e:
            raise TourFailure("no screenshot showed the progress table while curl ran (%s)" % e)
        self.expect_log("SIGCHLD received, isJsonMade_satcat = 1", 60)
        self.expect_log("SIGCHLD received, isJsonMade_tle = 1", 90)
        self.expect_log("Data retrieval finished.", 30)
        self.expect_log("numResults_SATCAT = %d" % cat.n, 30)
        self.expect_log(" areVarsInitiated?: 1", 30)
        self.check(not app.has("Download failed"), "the download did not fail")

        def ready(s):
            self.check(s.count(490, 370, 535, 400, lambda c: c is not None and total(c) / 3 > 170) > 20,
                       '"GO" is written on the globe')
            self.check(s.count(612, 384, 930, 400, lambda c: near(c, P4, 8)) > 1500,
                       'the row "Data fetched on ..." is drawn')

        self.settle("ready", ready)

        self.step('"GO"')
        self.move(CX, CY)
        time.sleep(0.4)   # the picture is for the record
        self.shot("go-hovered")
        self.click(CX, CY)
        self.expect_log("go button pressed", 5)
        self.expect_log("fadeOutOnce = true", 5)
        self.expect_log("Satellite data allocated internally. No longer reading from JSON file.", 20)
        self.move(W - 80, H - 120)

        def main_high(s):
            self.check(near(s.px(W - 150, H - 150), P4, 10) and near(s.px(400, H - 100), P4, 10),
                       "the main view's background fills the window")
            self.check(s.count(CX - 100, CY - 100, CX + 100, CY + 100, is_light, step=2) > 150,
                       "the catalogue is drawn around the Earth at the high-orbit zoom")
            self.check(s.count(10, 60, 238, 400, lambda c: near(c, P3, 20)) > 1500, "the control menu is open")

        self.settle("main-high", main_high)
        self.menu = self.menu_geometry()

        self.step("zoom to low orbit")
        ring0 = self.ring_radius(0)

        def main_low(s):
            self.check(s.count(CX - 60, 2, CX + 60, 28, not_bg) > 200,
                       "objects are drawn above the Earth's top at the low-orbit zoom")
            self.check(s.count(*self.box_at(200, ring0, 6), lambda c: ~is_bg(c)) > 20,
                       "the decade ring lies just inside the Earth's rim")

        s = self.until_drawn("main-low", main_low, lambda: (self.click(*self.menu["low"]), self.move(W - 60, H - 60)))
        if self.readme:
            self.save_readme(s.path, "screenshot-main.png")

        # The drill-down: decade, year, launch number and the letters of a large cloud.
        road = self.choose_road()
        chosen = []
        selection = cat.ids
        parent_first = 0
        for level in range(6):
            target = road[level]
            self.step("hover and choose ring %d (%s)" % (level, target["label"]))
            angle = target["screen_angle"]
            x, y = polar(angle, self.ring_radius(level))
            self.move(x, y)
            self.settle("ring%d-hovered" % level, lambda s: self.check(
                s.count(*self.box_at(angle, self.ring_radius(level), 7), lambda c: ~is_bg(c)) > 10,
                "ring %d is drawn where the item is" % level))
            self.click(x, y)
            word = ["Decade", "Year", "Number ID", "Letter ID 1", "Letter ID 2", "Letter ID 3"][level]
            self.expect_log("%s clicked. " % word, 5)
            clicked = app.value("%s clicked. " % word)
            chosen.append((level, x, y, word, clicked))
            if level == 0:
                self.expect_log("final numSelectedDecade = ", 10)
            if level == 1:
                self.expect_log("numSelectedYear = %d" % target["count"], 10)
            if level == 2:
                self.expect_log("filteredFirstObjIds[0] = %s" % target["first"], 10)
            if level == 3:
                self.expect_log("numSelectedLetID_1 = %d" % target["count"], 10)
            if level == 4:
                self.expect_log("numSelectedLetID_2 = %d" % target["count"], 10)
            if level < 5:
                # The objects turn to the top, spread, and the next ring is built.
                self.expect_log("isThisFilterAnimationDone = true.", 12)
                self.move(W - 60, H - 60)
                nxt = self.ring_radius(level + 1)

                def spread_out(s):
                    top = s.count(CX + 2, 0, CX + 90, 30, lambda c: not_bg(c) & ~near(c, P3, 8))
                    self.check(top > 25, "after the filter step the chosen objects start at the top (%d px)" % top)
                    self.check(s.count(*self.box_at(road[level + 1]["screen_angle"], nxt, 7),
                                       lambda c: ~is_bg(c)) > 10,
                               "ring %d is built and shown" % (level + 1))

                self.settle("ring%d-chosen" % level, spread_out)

        self.step("the selected object: orbit, card and back button", mark=False)
        self.expect_log("isSatSelected = 1", 10)
        self.expect_log("objID = %s" % road[5]["first"], 10)
        self.expect_log("isDataAllocated_TLE = 1", 10)
        self.move(W - 60, H - 200)
        found = []
        steady = Steady()

        def selected(s):
            orbit = s.count(0, 0, W, H - 20, is_highlight, step=2)
            self.check(orbit > 40, "the orbit is drawn in the highlight colour (%d px)" % orbit)
            card = s.count(740, 50, W - 12, 200, lambda c: near(c, P3, 6))
            self.check(card > 800, "the info card's text is drawn at the top right (%d px)" % card)
            found.append(self.find_button_top(s, 400, W - 100, 8, 24))
            self.check(found[-1] is not None, '"< GO BACK" is drawn at the top right, left of the breadcrumb')
            self.check(steady(found[-1]), '"< GO BACK" has come to rest at %s' % (found[-1],))

        s = self.settle("selected", selected)
        back_x, back_y = found[-1]
        if self.readme:
            self.save_readme(s.path, "screenshot-selected.png")
        self.move(back_x, back_y)
        time.sleep(0.4)   # the picture is for the record
        self.shot("back-hovered")
        self.click(back_x, back_y)
        self.expect_log("isReleased_backBtn = 1", 5)
        self.expect_log("Sat deselected.", 5)
        self.move(W - 60, H - 60)

        def back(s):
            left = s.count(740, 50, W - 12, 200, lambda c: near(c, P3, 6))
            self.check(left < 400, "the card is gone (%d px left)" % left)

        self.settle("back", back)

        # Back out ring by ring: a release on the selected arc of the deepest ring, once
        # that ring is drawn again.
        for level, x, y, word, index in reversed(chosen[:5]):
            self.step("back out of ring %d" % level)
            self.click_drawn("ring%d-to-unchoose" % level, x, y, level)
            self.expect_log("%s unclicked. %s" % (word, index), 5)
            self.move(W - 60, H - 60)
            time.sleep(0.4 if level else 1.0)   # paces the steps back; the picture is for the record
            self.shot("ring%d-unchosen" % level)
        self.expect_log("Decade deselected.", 10)
        self.settle("unfiltered-again", lambda s: self.check(
            s.count(CX - 60, 2, CX + 60, 28, not_bg) > 200, "the whole catalogue is back"))

        self.many_launches_ring()
        self.menu_and_zoom()
        self.reload_and_cancel()

        self.step('"f" toggles full screen')
        self.key("f")

        def f_key(s):
            self.check(app.proc.poll() is None, "the program still runs after 'f'")
            self.check(s.count(0, 0, W, H, lambda c: near(c, P4, 10), step=4) > 5000, "the main view is still drawn")

        self.settle("f-key", f_key)
        self.key("f")
        self.settle("f-key-again", f_key)

        self.step("ESC ends the program")
        self.key("Escape")
        try:
            app.proc.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TourFailure("the program did not end on ESC")
        self.check_exit(app)
        app.stop()
        self.app = None
        svc.stop()

    def title_waits_two_seconds(self, app):
        """Nothing but the logo while the program's clock is under two seconds, then the
        typed title. The program's clock starts after its process does, so a screenshot
        finished before the process was two seconds old (by the kernel's record of its
        start) was taken before the title's time: each such screenshot must show no title,
        however slow the machine. Screenshots are taken from the start until the title is
        typed; those before the window's first frame (no backdrop yet) tell nothing."""
        born = process_start(app.proc.pid)
        dark = lambda c: c is not None and total(c) < 300
        early = 0
        end = time.time() + WAIT
        while True:
            s = self.shot("start-waiting")
            age = boot_clock() - born
            drawn = near(s.px(W - 24, 20), P2, 10) and near(s.px(20, H - 68), P2, 10)
            if drawn and age < 2.0:
                early += 1
                self.check(s.count(150, 330, 430, 440, dark) < 50,
                           "nothing but the logo at %.2f s of the program's life (no title yet)" % age)
            elif drawn and s.count(205, 345, 345, 380, dark) > 150:
                self.drop(s)
                break
            if time.time() > end:
                raise TourFailure("the title was not typed within %d s" % WAIT)
            if not (drawn and age < 2.0 and early == 1):
                self.drop(s)      # the first early picture is kept for the record
        if early == 0:
            print("  --  no screenshot fell in the program's first two seconds on this machine "
                  "(the title's delay is also checked by the start screen's unit test)", flush=True)

    def choose_road(self):
        """The items of the drill-down, with the screen angle of each: the decade and
        year of the largest breakup cloud with three-letter pieces, that launch, its
        first letter, the second letter with the most third letters, and one of those."""
        cat = self.cat
        launches = collections.Counter(i[:8] for i in cat.ids)
        clouds = [l for l in launches if any(len(i) == 11 and i.startswith(l) for i in cat.ids)]
        if not clouds:
            raise TourFailure("the generated catalogue has no launch with three piece letters "
                              "(use more --objects)")
        launch = max(clouds, key=lambda l: launches[l])
        ids = cat.ids
        # Decade: the middle record of the launch's decade.
        decade = launch[:3]
        in_decade = [k for k, i in enumerate(ids) if i[:3] == decade]
        road = [{"label": decade + "0s", "screen_angle": self.decade_angle(in_decade)}]

        def item(level, selection, key_value, key):
            bounds, starts = cat.ring(level, selection)
            for n, j in enumerate(starts):
                if key(selection[j]) == key_value:
                    end = starts[n + 1] if n + 1 < len(starts) else len(selection)
                    return selection[j:end], clear_of_menu(bounds[n] - 90.0, bounds[n + 1] - 91.0,
                                                           self.ring_radius(level))
            raise TourFailure("no item %r on ring %d" % (key_value, level))

        sel_decade = [ids[k] for k in in_decade]
        sel_year, a = item(1, sel_decade, launch[:4], lambda s: s[:4])
        road.append({"label": launch[:4], "screen_angle": a, "count": len(sel_year)})
        sel_launch, a = item(2, sel_year, launch[5:8], lambda s: s[5:8])
        road.append({"label": launch, "screen_angle": a, "first": sel_launch[0]})
        letter1 = collections.Counter(i[8:9] for i in sel_launch if len(i) == 11).most_common(1)[0][0]
        sel_l1, a = item(3, sel_launch, letter1, lambda s: s[8:9])
        road.append({"label": launch + letter1, "screen_angle": a, "count": len(sel_l1)})
        letter2 = collections.Counter(i[9:10] for i in sel_l1 if len(i) == 11).most_common(1)[0][0]
        sel_l2, a = item(4, sel_l1, letter2, lambda s: s[9:10])
        road.append({"label": launch + letter1 + letter2, "screen_angle": a, "count": len(sel_l2)})
        threes = [i for i in sel_l2 if len(i) == 11]
        target = threes[len(threes) // 2]
        sel_one, a = item(5, sel_l2, target[10], lambda s: s[10:11])
        road.append({"label": target, "screen_angle": a, "first": sel_one[0]})
        print("road: " + " > ".join(r["label"] for r in road), flush=True)
        return road

    def many_launches_ring(self):
        """The launch-number ring of the year with the most launch numbers: drawn inside
        its band, with its name gap at the top, one launch chosen and let go again."""
        cat, app = self.cat, self.app
        years = collections.Counter(i[:4] for i in set(x[:8] for x in cat.ids))
        year = max(years, key=lambda y: (years[y], y))
        self.step("the year with the most launch numbers (%s: %d)" % (year, years[year]))
        decade = [k for k, i in enumerate(cat.ids) if i[:3] == year[:3]]
        a0 = self.decade_angle(decade)
        x0, y0 = polar(a0, self.ring_radius(0))
        app.set_mark()
        self.click_drawn("many-launches-decade", x0, y0, 0)
        self.expect_log("Decade clicked. ", 5)
        self.expect_log("isThisFilterAnimationDone = true.", 12)
        sel_decade = [cat.ids[k] for k in decade]
        bounds, starts = cat.ring(1, sel_decade)
        n = next(n for n, j in enumerate(starts) if sel_decade[j][:4] == year)
        end = starts[n + 1] if n + 1 < len(starts) else len(sel_decade)
        sel_year = sel_decade[starts[n]:end]
        a1 = clear_of_menu(bounds[n] - 90.0, bounds[n + 1] - 91.0, self.ring_radius(1))
        x1, y1 = polar(a1, self.ring_radius(1))
        app.set_mark()
        self.click_drawn("many-launches-year", x1, y1, 1)
        self.expect_log("numSelectedYear = %d" % len(sel_year), 5)
        self.expect_log("isThisFilterAnimationDone = true.", 12)
        self.move(W - 60, H - 60)
        r2 = self.ring_radius(2)

        def ring(s):
            drawn = sum(1 for d in range(10, 350, 2) if not is_bg(s.px(*polar(d - 90, r2))))
            self.check(drawn > 120, "the launch-number ring of %s is drawn round its band (%d of 170 samples)"
                       % (year, drawn))
            ends = [not_bg(s.px(*polar(d - 90, r2))) for d in (9.5, 351.5)]
            self.check(all(ends), "its first item starts near 8 degrees and its last ends near 353 degrees")

        self.settle("many-launches-ring", ring)
        # The launch with the most objects of that year.
        launches = collections.Counter(i[:8] for i in sel_year)
        launch = max(launches, key=lambda l: (launches[l], l))
        bounds, starts = cat.ring(2, sel_year)
        n = next(n for n, j in enumerate(starts) if sel_year[j][:8] == launch)
        a2 = clear_of_menu(bounds[n] - 90.0, bounds[n + 1] - 91.0, r2)
        x2, y2 = polar(a2, r2)
        app.set_mark()
        self.click_drawn("many-launches-hovered", x2, y2, 2)
        self.expect_log("Number ID clicked. ", 5)
        self.expect_log("filteredFirstObjIds[0] = %s" % sel_year[starts[n]], 8)
        # The launch's objects spread (or its one object is selected).
        self.check(self.until(lambda: app.has("isThisFilterAnimationDone = true.") or app.has("isSatSelected = 1")),
                   "the chosen launch is shown")
        self.move(W - 60, H - 60)
        time.sleep(0.3)   # the picture is for the record
        self.shot("many-launches-chosen")
        for (x, y, word, level) in ((x2, y2, "Number ID", 2), (x1, y1, "Year", 1), (x0, y0, "Decade", 0)):
            if app.has("isSatSelected = 1") and word == "Number ID":
                continue
            app.set_mark()
            self.click_drawn("many-launches-back-%d" % level, x, y, level)
            self.expect_log("%s unclicked. " % word, 5)
            time.sleep(0.5)   # paces the steps back
        self.expect_log("Decade deselected.", 10)
        self.move(W - 60, H - 60)
        self.settle("many-launches-done", lambda s: self.check(
            s.count(CX - 60, 2, CX + 60, 28, not_bg) > 200, "the whole catalogue is back"))

    def menu_and_zoom(self):
        app, m = self.app, self.menu
        # The picture along the centre line: what a zoom tween moves.
        centre_line = lambda s: s.count(CX - 400, CY - 2, CX + 400, CY + 3, not_bg)

        self.step("zoom to medium orbit")
        self.move(*m["medium"])
        time.sleep(0.3)   # the picture is for the record
        self.shot("zoom-medium-hovered")
        self.click(*m["medium"])
        self.move(W - 60, H - 60)
        r = 6371 / 90.0
        at_rest = Steady()

        def medium(s):
            self.check(at_rest(centre_line(s)), "the zoom has come to rest")
            self.check(not_bg(s.px(CX + r * 0.5, CY)) and
                       s.count(CX + r + 40, CY - 4, CX + r + 120, CY + 4, not_bg) > 0,
                       "medium orbit: a small Earth with the catalogue around it")

        self.settle("zoom-medium", medium)

        self.step("zoom to high orbit")
        self.click(*m["high"])
        self.move(W - 60, H - 60)
        at_rest = Steady()

        def high(s):
            self.check(at_rest(centre_line(s)), "the zoom has come to rest")
            self.check(s.count(CX - 300, CY - 300, CX - 150, CY - 150, is_light, step=2) <
                       s.count(CX - 60, CY - 60, CX + 60, CY + 60, is_light, step=2),
                       "high orbit: the catalogue is gathered round a tiny Earth")

        self.settle("zoom-high", high)

        self.step("close and open the menu")
        menu_open = lambda what: lambda s: self.check(
            near(s.px(225, m["title_line_y"]), P3, 25) or near(s.px(225, m["title_line_y"] + 1), P3, 25), what)
        self.settle("menu-open", menu_open("the open menu's title line reaches x = 225 (width 228)"))
        toggle = (10 + 228 - 18 + 7, 10 + 10 + (m["title_line_y"] - 10 - 27 - 14) / 2 + 7)
        self.click(*toggle)
        self.move(W - 60, H - 60)
        folded, ends = Steady(), []

        def closed(s):
            self.check(s.count(12, 90, 236, 400, lambda c: near(c, P3, 20)) < 400,
                       "the closed menu shows no contents")
            ends.append(max((x for x in range(10, 240) if near(s.px(x, m["title_line_y"]), P3, 25)), default=0))
            self.check(folded(ends[-1]), "the menu has stopped folding (title line ends at x = %d)" % ends[-1])
            self.check(150 < ends[-1] < 215, "the closed menu is narrower (title line ends at x = %d)" % ends[-1])

        self.settle("menu-closed", closed)
        closed_toggle = (ends[-1] - 18 + 7, toggle[1])
        self.move(*closed_toggle)
        time.sleep(0.3)   # the picture is for the record
        self.shot("menu-toggle-hovered")
        self.click(*closed_toggle)
        self.move(W - 60, H - 60)

        def reopened(s):
            menu_open("the reopened menu is 228 pixels wide again")(s)
            self.check(s.count(12, 90, 236, 400, lambda c: near(c, P3, 20)) > 1500, "the menu's contents are back")

        self.settle("menu-reopened", reopened)

        self.step("perigee view, then apogee again")
        far = lambda s: s.count(CX - 250, CY - 250, CX + 250, CY + 250, is_light, step=3)
        before = far(self.shot("before-perigee"))
        self.move(*m["perigee"])
        time.sleep(0.3)   # the picture is for the record
        self.shot("perigee-hovered")
        self.click(*m["perigee"])
        self.move(W - 60, H - 60)
        counts, at_rest = [], Steady()

        def changed(name, other):
            def checks(s):
                counts.append(far(s))
                self.check(at_rest(counts[-1]), "the %s view has come to rest" % name)
                self.check(counts[-1] != other, "the %s view draws other lines than the view before (%d vs %d)"
                           % (name, counts[-1], other))
            return checks

        self.settle("view-perigee", changed("perigee", before))
        far_peri = counts[-1]
        self.click(*m["apogee"])
        self.move(W - 60, H - 60)
        at_rest = Steady()
        self.settle("view-apogee", changed("apogee", far_peri))

        self.step('"ORBITAL ZONE INFO" and the altitude scale')
        self.click(*m["zoneinfo"])
        for k, (ang, rad) in enumerate(((300, 200), (20, 330), (120, 370), (200, 420), (250, 100))):
            self.move(*polar(ang, rad))
            self.settle("zone-info-%d" % k, lambda s: self.check(
                s.count(0, H - 17, W, H - 1, is_light) > 30, "the item-info bar explains the zone under the mouse"))
        self.click(*m["timeframe"])
        self.move(W - 60, H - 60)
        time.sleep(0.4)   # the picture is for the record
        self.shot("zone-info-off")

    def reload_and_cancel(self):
        app = self.app
        self.step('"RELOAD DATA", then "CANCEL & GO BACK"')
        found = []

        def reload_shown(s):
            found.append(self.find_button_top(s, 12, 236, 300, 420))
            self.check(found[-1] is not None, 'the menu shows "RELOAD DATA"')

        self.settle("before-reload", reload_shown)
        reload_btn = found[-1]
        self.move(*reload_btn)
        time.sleep(0.3)   # the picture is for the record
        self.shot("reload-hovered")
        self.click(*reload_btn)
        self.expect_log("isReloadDataBtnReleased = 1", 5)
        self.move(W - 100, H - 100)
        found = []

        def offered(s):
            self.check(s.count(600, 350, 930, 372, lambda c: c is not None and total(c) < 360) > 60,
                       'the start screen offers "DOWNLOAD NEW DATA" again')
            found.append(self.button_runs(s, 600, W, 340, 372, lambda c: c is not None and total(c) < 400))
            self.check(len(found[-1]) == 2, 'the start screen offers "CANCEL & GO BACK" beside the download button')

        self.settle("reload", offered)
        cancel = found[-1][1]
        self.move(*cancel)
        time.sleep(0.3)   # the picture is for the record
        self.shot("cancel-hovered")
        self.click(*cancel)
        self.expect_log("cancel button pressed", 5)
        self.move(W - 60, H - 60)
        self.settle("cancelled", lambda s: self.check(near(s.px(W - 150, H - 150), P4, 10), "back in the main view"))
        self.check(not app.has("Child process running..."), "cancel started no download")

    # ------------------------------------------------------------ failure runs
    def failure_run(self, run, password, service_down):
        port = free_port()
        url = "https://127.0.0.1:%d" % port
        svc = None
        if not service_down:
            svc = Service(self.work, self.satcat, self.gp, port=port)
            self.services.append(svc)
        app = self.start_program(run, url, password)
        self.step("start screen (%s)" % ("service down" if service_down else "refused login"))
        self.check(app.wait("originalTitleBoxHeight = "), "the program starts")
        button = lambda c: c is not None and total(c) < 360
        s = self.shot_until("offer", lambda s: s.count(600, 350, 780, 372, button) > 60)
        self.check(s.count(600, 350, 780, 372, button) > 60, 'the "FETCH SATELLITE DATA" button is offered')
        self.click(690, 360)
        self.expect_log("dl button pressed", 5)
        reason = "Could not connect" if service_down else "Login refused"
        self.expect_log("Download failed: " + reason, 40)
        self.move(W - 100, H - 100)

        def failed(s):
            row = s.count(612, 429, W, 444, lambda c: near(c, P4, 8))
            self.check(row > 2000, "the failure line is drawn on the start screen (%d px)" % row)
            self.check(s.count(612, 429, W, 444, is_light) > 150, "the failure line has its text")
            self.check(s.count(600, 350, 780, 372, lambda c: c is not None and total(c) < 360) > 60,
                       "the download button is offered again")

        self.settle("failed", failed)
        self.check(app.proc.poll() is None, "the program still runs")

        self.step("try again, now with %s" % ("the service up" if service_down else "the right password"))
        if service_down:
            svc = Service(self.work, self.satcat, self.gp, port=port)
            self.services.append(svc)
        else:
            self.write_auth(self.cwd, PASSWORD)
        self.click(690, 360)
        self.expect_log("dl button pressed", 5)
        self.expect_log("Data retrieval finished.", 90)
        self.expect_log("numResults_SATCAT = %d" % self.cat.n, 30)
        self.move(W - 100, H - 100)

        def retry_ready(s):
            self.check(s.count(612, 429, W, 444, lambda c: near(c, P4, 8)) < 200, "the failure line is gone")
            self.check(s.count(490, 370, 535, 400, lambda c: c is not None and total(c) / 3 > 170) > 20,
                       '"GO" is written on the globe')

        self.settle("retry-ready", retry_ready)
        self.click(CX, CY)
        self.expect_log("go button pressed", 5)
        self.expect_log("Satellite data allocated internally.", 20)
        self.move(W - 60, H - 60)
        self.settle("retry-main", lambda s: self.check(
            s.count(CX - 100, CY - 100, CX + 100, CY + 100, is_light, step=2) > 150,
            "the catalogue is drawn after the second try"))
        self.key("Escape")
        try:
            app.proc.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TourFailure("the program did not end on ESC")
        self.check_exit(app)
        app.stop()
        self.app = None
        if svc:
            svc.stop()

    # ------------------------------------------------------------ answers that keep the old data
    def kept_data_run(self):
        """A good download, then "RELOAD DATA" and downloads that the service answers with an
        empty catalogue and with its rate limit: each is a failed download that says why on
        the start screen, offers the download again and keeps the files and records."""
        port = free_port()
        url = "https://127.0.0.1:%d" % port
        svc = Service(self.work, self.satcat, self.gp, port=port)
        self.services.append(svc)
        app = self.start_program("kept", url)
        dark_button = lambda c: c is not None and total(c) < 360

        self.step("a good download first")
        self.check(app.wait("originalTitleBoxHeight = ", 20), "the program starts")
        s = self.shot_until("offer", lambda s: s.count(600, 350, 780, 372, dark_button) > 60, 20)
        self.check(s.count(600, 350, 780, 372, dark_button) > 60, 'the "FETCH SATELLITE DATA" button is offered')
        self.click(690, 360)
        self.expect_log("dl button pressed", 5)
        self.expect_log("Data retrieval finished.", 90)
        self.expect_log("numResults_SATCAT = %d" % self.cat.n, 30)
        go_drawn = lambda s: s.count(490, 370, 535, 400, lambda c: c is not None and total(c) / 3 > 170) > 20
        s = self.shot_until("ready", go_drawn, 10)
        self.check(go_drawn(s), '"GO" is written on the globe')
        self.click(CX, CY)
        self.expect_log("go button pressed", 5)
        self.expect_log("Satellite data allocated internally.", 20)
        self.move(W - 60, H - 60)
        catalogue_drawn = lambda s: (near(s.px(W - 150, H - 150), P4, 10) and
                                     s.count(CX - 100, CY - 100, CX + 100, CY + 100, is_light, step=2) > 150)
        menu_open = lambda s: s.count(10, 60, 238, 400, lambda c: near(c, P3, 20)) > 1500
        s = self.shot_until("main", lambda s: catalogue_drawn(s) and menu_open(s), 10)
        self.check(catalogue_drawn(s), "the catalogue is drawn in the main view")
        files = ("spaceTrackQuery_SATCAT.json", "spaceTrackQuery_TLE.json")
        good = {}
        for name in files:
            with open(os.path.join(self.cwd, name), "rb") as f:
                good[name] = f.read()

        self.step('"RELOAD DATA"')
        reload_btn = self.find_button_top(s, 12, 236, 300, 420)
        self.check(reload_btn is not None, 'the menu shows "RELOAD DATA"')
        self.click(*reload_btn)
        self.expect_log("isReloadDataBtnReleased = 1", 5)
        self.move(W - 100, H - 100)
        two_buttons = lambda s: len(self.button_runs(s, 600, W, 340, 372, lambda c: c is not None and total(c) < 400)) == 2
        s = self.shot_until("reload", two_buttons, 10)
        self.check(two_buttons(s), 'the start screen offers "DOWNLOAD NEW DATA" and "CANCEL & GO BACK"')

        answers = (
            ("empty", ("--fail-mode", "empty-list", "--fail-on", "satcat"),
             "The catalogue answer holds no objects."),
            ("ratelimit", ("--fail-mode", "rate-limit", "--fail-on", "login"),
             "The service's rate limit was reached: wait a minute and try again."),
        )
        for name, mode, message in answers:
            self.step("download new data: the service gives %s" % ("an empty catalogue" if name == "empty"
                                                                    else "its rate-limit answer"))
            svc.stop()
            svc = Service(self.work, self.satcat, self.gp, port=port, extra=mode)
            self.services.append(svc)
            self.click(690, 360)
            self.expect_log("dl button pressed", 5)
            self.expect_log("Download failed: " + message, 60, exact=True)
            self.move(W - 100, H - 100)
            failure_line = lambda s: (s.count(612, 429, W, 444, lambda c: near(c, P4, 8)) > 2000 and
                                      s.count(612, 429, W, 444, is_light) > 150)
            s = self.shot_until("failed-" + name, lambda s: failure_line(s) and two_buttons(s), 10)
            self.check(failure_line(s), "the failure line is drawn with its text on the start screen")
            self.check(two_buttons(s), "the download is offered again, and the way back to the old data")
            self.check(not app.has("Data retrieval finished."), "no new data was taken")
            for f in files:
                with open(os.path.join(self.cwd, f), "rb") as fh:
                    self.check(fh.read() == good[f], "%s is unchanged" % f)
            # The failed download's temporary files go on the download's own thread: only the
            # stored documents stay.
            leftovers = lambda: sorted(f for f in os.listdir(self.cwd) if f.startswith(".spaceTrackQuery_"))
            self.until(lambda: not leftovers(), 10)
            self.check(not leftovers(), "no partial answer or login reply is left (%s)" % leftovers())
            self.check(app.proc.poll() is None, "the program still runs")

        self.step('"CANCEL & GO BACK" to the data from before')
        cancel = self.button_runs(s, 600, W, 340, 372, lambda c: c is not None and total(c) < 400)[1]
        self.click(*cancel)
        self.expect_log("cancel button pressed", 5)
        self.move(W - 60, H - 60)
        s = self.shot_until("back", catalogue_drawn, 10)
        self.check(catalogue_drawn(s), "the catalogue from before is drawn again")
        self.key("Escape")
        try:
            app.proc.wait(10)
        except subprocess.TimeoutExpired:
            raise TourFailure("the program did not end on ESC")
        self.check_exit(app)
        app.stop()
        self.app = None
        svc.stop()

    # ------------------------------------------------------------ helpers
    def decade_angle(self, records):
        """A screen angle on the decade ring inside the span of these record indices."""
        a0 = self.cat.unfiltered_angle(records[0])
        a1 = self.cat.unfiltered_angle(records[-1])
        if a1 < a0:
            a1 += 360.0
        return clear_of_menu(a0 + 2, a1 - 2, self.ring_radius(0)) % 360.0

    def check_exit(self, app):
        app.reader.join(WAIT)
        self.check(app.proc.returncode == 0, "the program ended with status 0 (%s)" % app.proc.returncode)
        self.check(app.lines and app.lines[-1] == "Exiting.", 'the last output is "Exiting."')
        self.check(not any("Sanitizer" in l or "runtime error:" in l for l in app.lines), "no sanitizer report")

    @staticmethod
    def find_button_top(s, x0, x1, y0, y1):
        """The middle of a button drawn by the shared button helper, found by the top edge
        of its outline (a run of at least 40 grey pixels ended by another pixel inside
        [x0, x1)); (x, y) inside it, or None."""
        grey = s.mask(x0, y0, x1, y1, lambda c: near(c, P3, 20))
        for row, start, end in zip(*true_runs(grey)):
            run = end - start
            if run >= 40 and end < grey.shape[1]:
                return int(max(0, x0) + end - run // 2), int(max(0, y0) + row + 8)
        return None

    @staticmethod
    def button_runs(s, x0, x1, y0, y1, test):
        """The buttons whose outlines' top edges (runs of at least 40 pixels passing test)
        lie in the first row of [y0, y1) that has any: (x, y) inside each, left to right."""
        hit = s.mask(x0, y0, x1, y1, test)
        rows, starts, ends = true_runs(hit)
        wide = ends - starts >= 40
        if not wide.any():
            return []
        row = rows[wide][0]
        return [(int(max(0, x0) + end - (end - start) // 2), int(max(0, y0) + row + 8))
                for r, start, end in zip(rows, starts, ends) if r == row and end - start >= 40]

    @staticmethod
    def ring_radius(level):
        """The middle of ring `level`'s arcs at the low-orbit zoom."""
        r0 = int(6371.0 / 18.0 - (50 * level + 50))
        return r0 + 35

    @staticmethod
    def box_at(angle, radius, half):
        x, y = polar(angle, radius)
        return x - half, y - half, x + half + 1, y + half + 1

    def save_readme(self, src, name):
        os.makedirs(self.readme, exist_ok=True)
        dst = os.path.join(self.readme, name)
        # A 64-colour palette keeps the picture small enough for the repository.
        subprocess.run(["convert", src, "-dither", "None", "-colors", "64", "PNG8:" + dst], check=True)

    def run(self, runs):
        ok = True
        try:
            self.prepare()
            for run in runs:
                try:
                    if run == "main":
                        self.main_run()
                    elif run == "refused":
                        self.failure_run("refused", "wrong-password", service_down=False)
                    elif run == "down":
                        self.failure_run("down", PASSWORD, service_down=True)
                    elif run == "kept":
                        self.kept_data_run()
                    else:
                        raise TourFailure("unknown run " + run)
                except TourFailure as e:
                    ok = False
                    print("FAIL (%s): %s" % (run, e), flush=True)
                    if self.app:
                        print("  last screenshot: %s" % getattr(self, "last_shot", "none"))
                        print("  log tail:\n    " + "\n    ".join(self.app.tail()))
                        self.app.stop()
                        self.app = None
                    for s in self.services:
                        s.stop()
                    self.services = []
        finally:
            self.cleanup()
        print("tour: %s, %d checks, screenshots in %s" % ("ok" if ok else "FAILED", self.checks, self.out))
        return ok


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", required=True, help="build directory holding the program (lumora)")
    p.add_argument("--out", required=True, help="folder for the screenshots and logs")
    p.add_argument("--objects", type=int, default=10000, help="kept objects of the generated catalogue")
    p.add_argument("--runs", default="main,refused,down,kept", help="which runs, comma-separated")
    p.add_argument("--readme-shots", help="also save the main-view and selected-object pictures here")
    p.add_argument("--keep", action="store_true", help="keep the temporary working folder")
    args = p.parse_args()
    sys.exit(0 if Tour(args).run(args.runs.split(",")) else 1)


if __name__ == "__main__":
    main()
