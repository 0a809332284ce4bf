"""Shared pieces of the window tests: a private X server, the stand-in service with a
generated catalogue, the program with its output collected line by line, real pointer
events through xdotool and screenshots read as RGB pixels through ImageMagick, looked
at with numpy: a box of pixels is counted, searched or compared in one array operation.

A Session owns every process it starts and stops them in reverse order; all files go
to its temporary folder, screenshots to BUILD_DIR/window-shots.

Nothing here waits a fixed time for the program: a test waits for a log line, or takes
screenshots until what it checks is drawn (Session.settle), each with a time-out
generous enough for a busy machine. The short sleeps left only pace the pointer.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib


def _system_interpreter_for(module):
    """`module` is installed by scripts/install-deps.sh for the system's own interpreter
    (Debian's python3-numpy); a python3 found earlier on PATH (a pyenv or a virtual
    environment) may not have it. Then the test starts again under /usr/bin/python3, before
    it has started anything; otherwise the ImportError stands."""
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK) \
            and subprocess.run([system, "-c", "import " + module], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL).returncode == 0:
        sys.stdout.flush()
        os.execv(system, [system] + sys.argv)


try:
    import numpy as np
except ImportError:
    _system_interpreter_for("numpy")
    raise

WIDTH, HEIGHT = 1024, 768
P0 = (204, 255, 0)     # highlight
P2 = (204, 204, 204)
P3 = (102, 102, 102)
P4 = (50, 50, 50)      # main-view background
RED = (255, 50, 50)    # the program's own cursor cross


class Failure(Exception):
    pass


# The messages of checks that passed, held back while Session.settle tries a screenshot
# (None: printed at once).
_passed = None


def check(cond, message):
    if not cond:
        raise Failure(message)
    if _passed is not None:
        _passed.append(message)
    else:
        print("ok   " + message, flush=True)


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


def eventually(cond, timeout=30.0, pause=0.05):
    """True once cond() holds, False when it did not within the time-out: for what the
    program does on a thread of its own after the line a test waits for."""
    deadline = time.monotonic() + timeout
    while not cond():
        if time.monotonic() > deadline:
            return False
        time.sleep(pause)
    return True


# ---------------------------------------------------------------- pixel tests
# A pixel test takes one pixel (an (r, g, b) tuple, or None off the screen) or an array of
# pixels (..., 3) and answers for each: a bool (numpy's, so that ~ negates it too) or an
# array of them. Screenshot.mask, count, find, near_any and near_many hand many pixels to a
# test at once, so a test written for them combines its parts with &, | and ~, not with and,
# or, not (a test that does not is told at once, see _apply).

def channels(c):
    """A pixel or an array of pixels as ints, wide enough for sums and differences."""
    return np.asarray(c, dtype=np.int32)


def near(c, ref, tol=12):
    if c is None:
        return np.False_
    return np.all(np.abs(channels(c) - np.asarray(ref, dtype=np.int32)) <= tol, axis=-1)


def total(c):
    """The sum of the three channels."""
    return channels(c).sum(axis=-1)


def brightness(c):
    return total(c) / 3.0


def channel_spread(c):
    """How far the channels lie apart: 0 for a grey."""
    a = channels(c)
    return a.max(axis=-1) - a.min(axis=-1)


def line_run(shot, rows, x0, colour):
    """Longest run of `colour` pixels starting at x0 on any of `rows`: the right end x."""
    ys = np.array([y for y in rows if 0 <= y < shot.h], dtype=np.intp)
    if len(ys) == 0 or not 0 <= x0 < shot.w:
        return -1
    hit = near(shot.pixels[ys, x0:], colour)
    hit = hit[hit[:, 0]]            # the rows whose run starts at x0
    if len(hit) == 0:
        return -1
    # A run ends before the first pixel that misses, or at the screen's right edge.
    length = np.where(hit.all(axis=1), hit.shape[1], np.argmin(hit, axis=1))
    return int(x0 + length.max() - 1)


def true_runs(mask):
    """The runs of True along the rows of a 2-d mask: arrays (row, start, end), end
    exclusive, in reading order."""
    edges = np.diff(np.pad(mask, ((0, 0), (1, 1))).astype(np.int8), axis=1)
    rows, starts = np.nonzero(edges == 1)
    _, ends = np.nonzero(edges == -1)
    return rows, starts, ends


def dilate(mask, reach=1):
    """Every pixel within `reach` (a square) of a True pixel of `mask`, on a canvas `reach`
    wider on every side than the mask (what lies beyond the screen's edges counts too)."""
    h, w = mask.shape
    out = np.zeros((h + 2 * reach, w + 2 * reach), dtype=bool)
    for dy in range(2 * reach + 1):
        for dx in range(2 * reach + 1):
            out[dy:dy + h, dx:dx + w] |= mask
    return out


def _points(points):
    """Points (x, y, ...) as an array (points, 2) of their x and y."""
    pts = np.asarray(list(points), dtype=np.float64)
    return pts.reshape(len(pts), -1)[:, :2] if len(pts) else np.zeros((0, 2))


def _rounded(v):
    """Coordinates rounded as px rounds them (halves to even), as ints."""
    return np.round(np.asarray(v, dtype=np.float64)).astype(np.intp)


def read_ppm(ppm, what):
    """(width, height, RGB bytes) of a binary PPM with 8-bit channels."""
    head = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    if not head:
        raise Failure("unexpected screenshot format for " + what)
    w, h = int(head.group(1)), int(head.group(2))
    raw = ppm[head.end():]
    if len(raw) != w * h * 3:
        raise Failure("unexpected screenshot size for " + what)
    return w, h, raw


def write_png(path, pixels):
    """An array (height, width, 3) of bytes as an RGB PNG file: rows unfiltered, compressed at
    zlib's fastest level (a screenshot is mostly flat colour)."""
    h, w = pixels.shape[:2]
    rows = np.zeros((h, 1 + w * 3), dtype=np.uint8)   # each row: filter type 0, then its bytes
    rows[:, 1:] = pixels.reshape(h, w * 3)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows.tobytes(), 1)) + chunk(b"IEND", b""))
    with open(path + ".part", "wb") as f:
        f.write(png)
    os.replace(path + ".part", path)


class Screenshot:
    """The whole X screen as RGB pixels: `raw` holds the bytes row by row, `pixels` the same
    bytes as an array (height, width, 3). Read from a picture file through ImageMagick, or
    from the PPM bytes of a screen grab (`ppm`)."""

    def __init__(self, path, ppm=None):
        self.path = path
        if ppm is None:
            ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                                 stdout=subprocess.PIPE).stdout
        self.w, self.h, self.raw = read_ppm(ppm, path)
        self.pixels = np.frombuffer(self.raw, dtype=np.uint8).reshape(self.h, self.w, 3)

    def px(self, x, y):
        x, y = int(round(x)), int(round(y))
        if not (0 <= x < self.w and 0 <= y < self.h):
            return None
        i = (y * self.w + x) * 3
        return tuple(self.raw[i:i + 3])

    def box(self, x0, y0, x1, y1):
        """The pixels of [x0, x1) x [y0, y1) clipped to the screen, and its top left corner."""
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1)), min(self.h, int(y1))
        return self.pixels[y0:max(y0, y1), x0:max(x0, x1)], x0, y0

    def mask(self, x0, y0, x1, y1, test):
        """Which pixels of the box (clipped to the screen) pass test, as a 2-d array, and its
        top left corner."""
        box, bx, by = self.box(x0, y0, x1, y1)
        return _apply(test, box), bx, by

    def count(self, x0, y0, x1, y1, test):
        """Pixels of the box [x0, x1) x [y0, y1) (clipped to the screen) that pass test."""
        return int(self.mask(x0, y0, x1, y1, test)[0].sum())

    def find(self, x0, y0, x1, y1, test):
        """(x, y) of every pixel of the box that passes test, row by row."""
        hit, bx, by = self.mask(x0, y0, x1, y1, test)
        ys, xs = np.nonzero(hit)
        return list(zip((xs + bx).tolist(), (ys + by).tolist()))

    def crop(self, x0, y0, x1, y1):
        """The bytes of the box [x0, x1) x [y0, y1), row by row (for comparing pictures)."""
        return self.pixels[y0:y1, x0:x1].tobytes()

    def near_many(self, points, test, reach=2):
        """For each (x, y, ...) of `points`: whether a pixel within `reach` of it passes test. The
        neighbours are the pixels px gives for (x + dx, y + dy); those off the screen fail.
        `test` may also be a mask of the whole screen that a test gave before."""
        pts = _points(points)
        offsets = np.arange(-reach, reach + 1)
        dx, dy = np.meshgrid(offsets, offsets)
        xs = _rounded(pts[:, :1] + dx.ravel())     # (points, neighbours)
        ys = _rounded(pts[:, 1:] + dy.ravel())
        on = (xs >= 0) & (xs < self.w) & (ys >= 0) & (ys < self.h)
        xs, ys = np.where(on, xs, 0), np.where(on, ys, 0)
        if isinstance(test, np.ndarray):
            hit = test[ys, xs]
        else:
            hit = _apply(test, self.pixels[ys, xs])
        return (hit & on).any(axis=1)

    def near_any(self, x, y, test, reach=2):
        """Whether a pixel within `reach` of (x, y) passes test."""
        return bool(self.near_many([(x, y)], test, reach)[0])

    def colours(self, points):
        """The pixels px gives for each (x, y) of `points` (all on the screen), as an array
        (points, 3)."""
        pts = _points(points)
        xs, ys = _rounded(pts[:, 0]), _rounded(pts[:, 1])
        if len(pts) and not ((xs >= 0) & (xs < self.w) & (ys >= 0) & (ys < self.h)).all():
            raise Failure("a point off the screen in %s" % self.path)
        return channels(self.pixels[ys, xs])


def _apply(test, pixels):
    """test on an array of pixels (..., 3): its answers (...) as bools. A test that does not
    take arrays (builtin sum, max or not on a pixel) is a fault of the test, told at once."""
    if pixels.size == 0:
        return np.zeros(pixels.shape[:-1], dtype=bool)
    hit = test(channels(pixels))
    if not (isinstance(hit, np.ndarray) and hit.dtype == bool and hit.shape == pixels.shape[:-1]):
        raise TypeError("the pixel test %r does not answer an array of pixels with one bool each"
                        % getattr(test, "__name__", test))
    return hit


class Program:
    """The program's output, pumped into a list of lines by a reader thread."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = []
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def count(self, text):
        return sum(1 for line in list(self.lines) if text in line)

    def wait_for(self, text, timeout, occurrences=1):
        """Waits until `text` is in `occurrences` lines; False on timeout."""
        end = time.time() + timeout
        while time.time() < end:
            if self.count(text) >= occurrences:
                return True
            if self.proc.poll() is not None:
                raise Failure("the program ended early (status %s)" % self.proc.returncode)
            time.sleep(0.05)
        return self.count(text) >= occurrences

    def last_value(self, start):
        """What follows `start` on the last line that begins with it, or None."""
        for line in reversed(list(self.lines)):
            if line.startswith(start):
                return line[len(start):]
        return None

    def tail(self, n=30):
        return list(self.lines)[-n:]


class Session:
    def __init__(self, build, source, keep=False, prefix="lumora-window-"):
        self.build = os.path.abspath(build)
        self.source = os.path.abspath(source)
        self.keep = keep
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.shots = os.path.join(self.build, "window-shots")
        os.makedirs(self.shots, exist_ok=True)
        self.procs = []          # (name, Popen) we started, stopped in reverse order
        self.env = dict(os.environ)
        self.app = None
        self.satcat = self.gp = None

    # ---------------------------------------------------------------- processes
    def start(self, name, cmd, **kw):
        p = subprocess.Popen(cmd, **kw)
        self.procs.append((name, p))
        return p

    def close(self):
        for name, p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []
        if self.keep:
            print("kept " + self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def ensure_display(self):
        """Uses $DISPLAY when set, else a private Xvfb of WIDTH x HEIGHT."""
        if self.env.get("DISPLAY"):
            return
        n = 150 + os.getpid() % 100
        while os.path.exists("/tmp/.X%d-lock" % n):
            n += 1
        self.start("Xvfb", ["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = ":%d" % n
        for _ in range(600):
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        raise Failure("the X server did not start")

    def make_catalogue(self, objects, seed=1):
        """A generated catalogue and its element sets in the temporary folder."""
        self.satcat = os.path.join(self.tmp, "satcat.json")
        self.gp = os.path.join(self.tmp, "gp.json")
        subprocess.run([sys.executable, os.path.join(self.source, "tools", "make_catalogue.py"),
                        "--objects", str(objects), "--seed", str(seed),
                        "--out-satcat", self.satcat, "--out-gp", self.gp], check=True, stdout=subprocess.DEVNULL)

    def start_service(self):
        """The stand-in service on loopback serving the generated catalogue."""
        tools = os.path.join(self.source, "tools")
        ca = os.path.join(self.tmp, "ca")
        subprocess.run(["bash", os.path.join(tools, "make_test_ca.sh"), ca], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        creds = os.path.join(self.tmp, "service_auth.json")
        with open(creds, "w") as f:
            json.dump({"email": "demo@example.org", "password": "demo-password"}, f)
        svc = self.start("service", [sys.executable, os.path.join(tools, "standin_service.py"), "--port", "0",
                                     "--cert", os.path.join(ca, "server.pem"), "--key",
                                     os.path.join(ca, "server.key"), "--credentials", creds,
                                     "--satcat", self.satcat, "--gp", self.gp, "--throttle", "0", "--quiet"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = svc.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            raise Failure("the stand-in service did not report its port")
        self.env["SPACETRACK_URL"] = "https://127.0.0.1:" + first[1]
        self.env["CURL_CA_BUNDLE"] = os.path.join(ca, "ca.pem")

    def prepare_data(self):
        """A fresh data root with the stand-in's credentials in auth.json."""
        data = os.path.join(self.tmp, "data")
        subprocess.run(["bash", os.path.join(self.source, "scripts", "prepare-data.sh"), data], check=True,
                       stdout=subprocess.DEVNULL)
        auth = os.path.join(data, "auth.json")
        with open(auth, "w") as f:
            json.dump({"email": "demo@example.org", "password": "demo-password"}, f)
        os.chmod(auth, 0o600)
        return data

    def start_app(self, data):
        program = os.path.join(self.build, "lumora")
        if not os.access(program, os.X_OK):
            raise Failure("no program at " + program)
        # Line-buffered output, so every log line is seen as it is written; the data
        # root is the prepared folder, named by LUMORA_DATA (and the working directory).
        env = dict(self.env, LUMORA_DATA=data)
        proc = self.start("lumora", ["stdbuf", "-oL", program], cwd=data, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.app = Program(proc)
        return self.app

    def stop_app(self, timeout=60):
        """SIGTERM to the program; returns its exit status."""
        p = self.app.proc
        if p.poll() is None:
            p.terminate()
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            return p.wait()

    # ---------------------------------------------------------------- pointer and screen
    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=10)

    def move(self, x, y, settle=0.15):
        self.xdo("mousemove", int(round(x)), int(round(y)))
        time.sleep(settle)   # paces the pointer; what must be drawn is waited for by settle

    def click(self, x, y):
        self.move(x, y)
        self.xdo("click", 1)
        time.sleep(0.1)

    def press(self, x, y, line, timeout=120.0, answer=10.0):
        """Moves onto (x, y) in two steps, clicks, and waits up to `answer` seconds for a new
        log line holding `line`; clicks again until `timeout` (a control that is not live
        yet takes no click). A move that lands on the pointer's own pixel may be dropped,
        hence the first step, one pixel off so that it stays on the same control."""
        seen = self.app.count(line)
        deadline = time.time() + timeout
        while True:
            self.move(x + 1, y, 0.1)
            self.move(x, y, 0.25)
            self.xdo("click", 1)
            if self.app.wait_for(line, answer, seen + 1):
                return
            if time.time() > deadline:
                raise Failure("no %r after clicking (%d,%d)" % (line, x, y))

    def shot(self, name):
        """The screen now, also saved as BUILD_DIR/window-shots/<name>.png. One ImageMagick
        process grabs it as PPM; the picture file is written here (on a busy machine every
        process a screenshot starts costs seconds)."""
        path = os.path.join(self.shots, "%s.png" % name)
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, check=True,
                             timeout=60, stdout=subprocess.PIPE).stdout
        shot = Screenshot(path, ppm)
        write_png(path, shot.pixels)
        return shot

    def settle(self, name, checks, timeout=90):
        """Screenshots until `checks(shot)` runs through without a Failure: the wait for a
        picture that a busy machine draws late. The passed checks are reported once, from
        the screenshot that held; after the time-out the last Failure stands. Returns the
        screenshot."""
        global _passed
        deadline = time.time() + timeout
        while True:
            shot = self.shot(name)
            _passed = []
            try:
                checks(shot)
            except Failure:
                if time.time() > deadline:
                    raise
                time.sleep(0.25)
                continue
            finally:
                passed, _passed = _passed, None
            for message in passed:
                print("ok   " + message, flush=True)
            return shot

    def wait_still(self, name, box, seconds=1.0, timeout=90):
        """Screenshots until the box (x0, y0, x1, y1) has not changed for `seconds`: a tween
        that moves it has ended. Returns the last screenshot."""
        still = Steady(seconds)
        return self.settle(name, lambda shot: check(still(shot.crop(*box)), "%s: the picture is at rest" % name),
                           timeout)

    # ---------------------------------------------------------------- the usual road
    def fetch_and_go(self):
        """Start screen to main view: the download button once the rows are typed, then GO."""
        # 2 s of logo, then the title and the offer type out; the button is drawn dark.
        self.settle("start_offer", lambda s: check(
            s.count(600, 350, 780, 372, lambda c: total(c) < 360) > 60, "the download button is offered"))
        self.press(660, 358, "dl button pressed")
        if not self.app.wait_for("Data retrieval finished.", 240):
            raise Failure("the download did not finish")
        self.move(900, 620)   # off the globe: a hovered "GO" shows ">" instead
        self.settle("start_go", lambda s: check(
            s.count(490, 370, 535, 400, lambda c: brightness(c) > 170) > 20, '"GO" is written on the globe'))
        # Not the exact centre: the window starts with the cursor warped there, and the
        # windowing library drops a later real move onto that same pixel.
        self.press(516, 388, "go button pressed")
        if not self.app.wait_for("Satellite data allocated internally.", 120):
            raise Failure("the main view did not fill its records")


def run_test(run, prefix, add_arguments=None, tail=40):
    """The command line the session-driven window tests share (--build, --source, --keep and
    what add_arguments(parser) adds): run(session, args) in a fresh Session; a Failure is
    reported with the end of the program's output. Returns the exit status."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    if add_arguments:
        add_arguments(ap)
    args = ap.parse_args()
    session = Session(args.build, args.source, args.keep, prefix=prefix)
    status = 1
    started = time.time()
    try:
        status = run(session, args)
    except Failure as e:
        print("FAIL " + str(e))
        if session.app:
            print("program output (last %d lines):" % tail)
            for line in session.app.tail(tail):
                print("  " + line)
    finally:
        session.close()
        print("%.1f s" % (time.time() - started))
    return status
