#!/usr/bin/env python3
"""The start screen and the control menu in a real window, driven by real pointer events.

Runs the program against the local stand-in service with a small generated catalogue,
presses the download button and "GO" with xdotool, then opens and closes the control
menu and hovers a zoom band, and checks pixels of screenshots where a fault would show:
the start screen's rows and button, the menu's title line 228 pixels wide when open and
narrower when closed, and the hover fill of the low-orbit band alone.

Usage: menu_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. Screenshots are left in
BUILD_DIR/window-shots/menu_*.png for a look.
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
P2 = (204, 204, 204)
P3 = (102, 102, 102)
P4 = (50, 50, 50)


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)
    print("ok   " + message)


class Screenshot:
    """An RGB screenshot of the whole X screen, read through ImageMagick."""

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
        i = (y * self.w + x) * 3
        return tuple(self.raw[i:i + 3])


def near(c, ref, tol=12):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def brightness(c):
    return sum(c) / 3.0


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


class Session:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.source = os.path.abspath(args.source)
        self.tmp = tempfile.mkdtemp(prefix="lumora-menu-")
        self.shots = os.path.join(self.build, "window-shots")
        os.makedirs(self.shots, exist_ok=True)
        self.procs = []          # (name, Popen) we started, stopped in reverse order
        self.app = None
        self.app_out = []
        self.env = dict(os.environ)

    # ---------------------------------------------------------------- processes
    def start(self, name, cmd, **kw):
        p = subprocess.Popen(cmd, **kw)
        self.procs.append((name, p))
        return p

    def stop_all(self):
        for name, p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    def ensure_display(self):
        if self.env.get("DISPLAY"):
            return
        n = 150
        while os.path.exists("/tmp/.X%d-lock" % n):
            n += 1
        self.start("Xvfb", ["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = ":%d" % n
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        raise Failure("the X server did not start")

    def start_service(self):
        tools = os.path.join(self.source, "tools")
        ca = os.path.join(self.tmp, "ca")
        subprocess.run(["bash", os.path.join(tools, "make_test_ca.sh"), ca], check=True,
                       stdout=subprocess.DEVNULL)
        satcat = os.path.join(self.tmp, "satcat.json")
        gp = os.path.join(self.tmp, "gp.json")
        subprocess.run([sys.executable, os.path.join(tools, "make_catalogue.py"), "--objects", "400",
                        "--out-satcat", satcat, "--out-gp", gp], check=True, stdout=subprocess.DEVNULL)
        creds = os.path.join(self.tmp, "service_auth.json")
        with open(creds, "w") as f:
            json.dump({"email": "demo@example.org", "password": "demo-password"}, f)
        svc = self.start("service", [sys.executable, os.path.join(tools, "standin_service.py"), "--port", "0",
                                     "--cert", os.path.join(ca, "server.pem"), "--key",
                                     os.path.join(ca, "server.key"), "--credentials", creds,
                                     "--satcat", satcat, "--gp", gp, "--throttle", "0", "--quiet"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = svc.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            raise Failure("the stand-in service did not report its port")
        self.env["SPACETRACK_URL"] = "https://127.0.0.1:" + first[1]
        self.env["CURL_CA_BUNDLE"] = os.path.join(ca, "ca.pem")

    def prepare_data(self):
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
        env = dict(self.env, LUMORA_DATA=data)   # the prepared folder is the data root
        self.app = self.start("lumora", ["stdbuf", "-oL", program], cwd=data, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        def pump():
            for line in self.app.stdout:
                self.app_out.append(line.rstrip("\n"))

        threading.Thread(target=pump, daemon=True).start()

    def wait_for_line(self, text, timeout):
        end = time.time() + timeout
        while time.time() < end:
            if any(text in line for line in self.app_out):
                return True
            if self.app.poll() is not None:
                raise Failure("the program ended early (status %s)" % self.app.returncode)
            time.sleep(0.1)
        return False

    # ---------------------------------------------------------------- pointer and screen
    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def move(self, x, y):
        self.xdo("mousemove", x, y)
        time.sleep(0.15)   # a few frames, so the move is seen and drawn

    def click(self, x, y):
        self.move(x, y)
        self.xdo("click", 1)
        time.sleep(0.1)

    def shot(self, name):
        path = os.path.join(self.shots, "menu_%s.png" % name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return Screenshot(path)


def run(session):
    session.ensure_display()
    session.start_service()
    data = session.prepare_data()
    session.start_app(data)

    # Start screen: 2 s of logo, then the title and the offer type out.
    time.sleep(6)
    start = session.shot("start")
    # Title rows: dark boxes from x = 1024/4 - 46 = 210 at y = 384 and below; fetch rows from x = 612.
    check(near(start.px(211, 386), P4), "first title row box drawn at the block's left edge")
    check(near(start.px(205, 386), P2), "nothing left of the title block")
    check(near(start.px(613, 386), P4), "first fetch row box drawn at the fetch block's left edge")
    check(near(start.px(608, 386), P2), "nothing left of the fetch block")
    # The download button's label box sits 20 px above the fetch block's centre line:
    # its outline is the first dark column left of the fetch block at that height.
    outline_x = next((x for x in range(596, 614) if brightness(start.px(x, 360)) < 150), None)
    check(outline_x is not None, "download button outline drawn above the fetch rows")
    check(near(start.px(613, 386 + 15), P4), "second fetch row drawn under the first")

    # Download: a release on the button starts it; the program loads and offers GO.
    session.click(660, 358)
    check(session.wait_for_line("Data retrieval finished.", 60), "download finished after the button release")
    time.sleep(1.5)
    ready = session.shot("ready")
    check(near(ready.px(outline_x, 360), P2), "the download button is gone once the data is in")
    check(near(ready.px(613, 386), P4) and near(ready.px(613, 386 + 15), P2),
          "only the fetch-date row is left in the fetch block")
    # Not the exact centre: the full-screen window starts with the cursor warped there,
    # and the windowing library drops a later real move onto that same pixel.
    session.move(516, 388)
    session.click(516, 388)
    check(session.wait_for_line("go button pressed", 5), "GO took the release")

    # Main view: the menu opens in 500 ms after the first frame.
    session.move(900, 700)
    time.sleep(1.5)
    open_shot = session.shot("open")
    title_rows = range(40, 80)
    open_end = line_run(open_shot, title_rows, 12, P3)
    check(abs(open_end - 238) <= 2, "open menu's title line ends at x = 10 + 228 (found %d)" % open_end)
    # The line lies under the title band: y = 10 + H, with H = title height + 27.
    line_y = next(y for y in title_rows if line_run(open_shot, [y], 12, P3) == open_end)
    band_h = line_y - 10
    title_h = band_h - 27
    contents_end = line_run(open_shot, range(line_y + 208, line_y + 213), 12, P3)
    check(abs(contents_end - 218) <= 2,
          "line under the contents 210 px lower, 20 px shorter (ends at %d)" % contents_end)

    # The "-" toggle: 14 x 14, 18 px inside the box's right end, centred on the title text.
    toggle_y = 10 + 10 + (title_h - 14) // 2 + 7
    session.click(10 + 228 - 11, toggle_y)
    session.move(900, 700)
    time.sleep(1.2)
    closed = session.shot("closed")
    closed_end = line_run(closed, range(line_y - 2, line_y + 3), 12, P3)
    check(60 < closed_end < open_end - 40,
          "closed menu's title line is the title width + 50 (ends at %d, open at %d)" % (closed_end, open_end))
    check(line_run(closed, range(line_y + 208, line_y + 213), 12, P3) < 0, "no contents line while closed")

    # Open again with "+", then hover the low-orbit band.
    session.click(closed_end - 11, toggle_y)
    session.move(900, 700)
    time.sleep(1.2)
    reopened = session.shot("reopened")
    check(abs(line_run(reopened, range(line_y - 2, line_y + 3), 12, P3) - 238) <= 2, "the menu opened again to 228 px")

    cy = int(10 + band_h + title_h + 22.5)   # centre line of the ZOOM picture
    # The program draws its own cursor cross at the mouse: sample the bands away from it.
    mouse = (15 + 62, cy)
    low = (15 + 32, cy)
    medium = (15 + 100, cy)
    before_low = reopened.px(*low)
    session.move(*mouse)
    time.sleep(0.3)
    hovered = session.shot("hover_low")
    check(brightness(hovered.px(*low)) > brightness(before_low) + 10,
          "the hovered low band is filled (%s -> %s)" % (before_low, hovered.px(*low)))
    check(not near(hovered.px(*low), (255, 0, 0), 120) and near(hovered.px(*low), hovered.px(low[0] - 6, cy), 30),
          "the low band's fill is even, not the cursor cross")
    check(brightness(hovered.px(*medium)) < brightness(hovered.px(*low)) - 10,
          "the medium band next to it is not filled with the hover colour")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    session = Session(args)
    status = 1
    try:
        status = run(session)
    except Failure as e:
        print("FAIL " + str(e))
        print("program output (last 30 lines):")
        for line in session.app_out[-30:]:
            print("  " + line)
    finally:
        session.stop_all()
        if not args.keep:
            shutil.rmtree(session.tmp, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
