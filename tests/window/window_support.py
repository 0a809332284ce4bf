"""Shared pieces of the window tests: a private X server, the stand-in service with a
generated catalogue, the program with its output collected line by line, real pointer
events through xdotool and screenshots read as RGB pixels through ImageMagick.

A Session owns every process it starts and stops them in reverse order; all files go
to its temporary folder, screenshots to BUILD_DIR/window-shots.

Nothing here waits a fixed time for the program: a test waits for a log line, or takes
screenshots until what it checks is drawn (Session.settle), each with a time-out
generous enough for a busy machine. The short sleeps left only pace the pointer.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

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


def near(c, ref, tol=12):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def line_run(shot, rows, x0, colour):
    """Longest run of `colour` pixels starting at x0 on any of `rows`: the right end x."""
    best = -1
    for y in rows:
        x = x0
        if not near(shot.px(x, y), colour):
            continue
        while x + 1 < shot.w and near(shot.px(x + 1, y), colour):
            x += 1
        best = max(best, x)
    return best


def brightness(c):
    return sum(c) / 3.0


class Screenshot:
    """The whole X screen as RGB bytes, read through ImageMagick."""

    def __init__(self, path):
        self.path = path
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.split()
        self.w, self.h = int(size[0]), int(size[1])
        if len(raw) != self.w * self.h * 3:
            raise Failure("unexpected screenshot size for " + path)
        self.raw = raw

    def px(self, x, y):
        x, y = int(round(x)), int(round(y))
        if not (0 <= x < self.w and 0 <= y < self.h):
            return None
        i = (y * self.w + x) * 3
        return tuple(self.raw[i:i + 3])

    def count(self, x0, y0, x1, y1, test):
        """Pixels of the box [x0, x1) x [y0, y1) (clipped to the screen) that pass test."""
        n = 0
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                if test(self.px(x, y)):
                    n += 1
        return n

    def find(self, x0, y0, x1, y1, test):
        """(x, y) of every pixel of the box that passes test."""
        out = []
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                if test(self.px(x, y)):
                    out.append((x, y))
        return out

    def crop(self, x0, y0, x1, y1):
        """The bytes of the box [x0, x1) x [y0, y1), row by row (for comparing pictures)."""
        return b"".join(self.raw[(y * self.w + x0) * 3:(y * self.w + x1) * 3] for y in range(y0, y1))

    def near_any(self, x, y, test, reach=2):
        """Whether a pixel within `reach` of (x, y) passes test."""
        for dy in range(-reach, reach + 1):
            for dx in range(-reach, reach + 1):
                c = self.px(x + dx, y + dy)
                if c is not None and test(c):
                    return True
        return False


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
        path = os.path.join(self.shots, "%s.png" % name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=60)
        return Screenshot(path)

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
            s.count(600, 350, 780, 372, lambda c: sum(c) < 360) > 60, "the download button is offered"))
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
