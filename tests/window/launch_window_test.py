#!/usr/bin/env python3
"""The program started the ways a user starts it, under a real display.

- Standard output a pipe (`lumora | tee log`): the set-up lines reach the pipe while the
  program still runs, not when it ends.
- Started from another working directory (`cd / && BUILD/lumora`): the data root is the
  folder "data" beside the program, so the fonts are found: no error line on standard
  error, and the start screen's title is drawn in its font.

Usage: launch_window_test.py --build BUILD_DIR --source SOURCE_DIR [--keep]
Uses $DISPLAY when set, else starts a private Xvfb. The screenshot is left in
BUILD_DIR/window-shots/launch_*.png for a look.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_support import P4, Failure, Program, check, near, run_test  # noqa: E402

# The set-up's last line: the control menu measured its title box.
SETUP_LINE = "originalTitleBoxHeight = "
# The typed title "Lumora_v0.9" in the title font, dark on the light start screen: its
# block starts at x = 512 / 2 - (8 * 11 + 4) / 2 = 210 with the baseline 10 px above the
# window's centre row (384).
TITLE_BOX = (205, 340, 340, 378)


def start(session, name, cwd, env, err_path):
    program = os.path.join(session.build, "lumora")
    if not os.access(program, os.X_OK):
        raise Failure("no program at " + program)
    with open(err_path, "wb") as err:
        # Standard output straight into a pipe: no pseudo-terminal, no stdbuf.
        proc = session.start(name, [program], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=err, text=True)
    return Program(proc)


def stop(app):
    if app.proc.poll() is None:
        app.proc.terminate()
    try:
        app.proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        app.proc.kill()
        app.proc.wait()


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def test_lines_reach_a_pipe_while_running(session):
    data = session.prepare_data()
    env = dict(session.env)
    env["LUMORA_DATA"] = data
    app = start(session, "lumora-pipe", data, env, os.path.join(session.tmp, "pipe.err"))
    try:
        # Program.wait_for fails at once should the program end first: a line that only
        # arrives with the program's end does not count.
        check(app.wait_for(SETUP_LINE, 60), "the set-up's lines reach the pipe while the program runs")
        check(app.proc.poll() is None, "the program still runs after its set-up lines arrived")
        check(app.count("loadingProgressTxt_rows[0] = ") == 1, "the earlier set-up line arrived as well")
    finally:
        stop(app)


def title_ink(shot):
    x0, y0, x1, y1 = TITLE_BOX
    return shot.count(x0, y0, x1, y1, lambda c: near(c, P4, 40))


def test_data_root_beside_the_program(session):
    beside = os.path.join(session.build, "data")
    if not os.path.isfile(os.path.join(beside, "DINEng.otf")):
        raise Failure("no prepared data root at %s (scripts/prepare-data.sh %s)" % (beside, beside))
    env = dict(session.env)
    env.pop("LUMORA_DATA", None)
    err_path = os.path.join(session.tmp, "root.err")
    app = start(session, "lumora-root", "/", env, err_path)
    try:
        check(app.wait_for(SETUP_LINE, 60), "started from /, the program ran its set-up")
        # The title waits 2 s, then types one character every second frame: screenshots
        # until it is typed, or the program has ended (its error lines then say why).
        seen = {}

        def typed_or_ended(shot):
            seen["ink"], seen["path"] = title_ink(shot), shot.path
            check(seen["ink"] >= 150 or app.proc.poll() is not None, "the title is typed, or the program ended")

        try:
            session.settle("launch_from_root", typed_or_ended, 60)
        except Failure:
            pass   # what was seen last is checked below
        errors = [line for line in read(err_path).splitlines() if line.strip()]
        check(not errors, "no error lines on standard error (%s)" % errors[:9])
        check(seen["ink"] >= 150,
              "the title is drawn in its font (%d dark pixels at %s in %s)" % (seen["ink"], TITLE_BOX, seen["path"]))
    finally:
        stop(app)


def run(session, args=None):
    session.ensure_display()
    test_lines_reach_a_pipe_while_running(session)
    test_data_root_beside_the_program(session)
    return 0


def main():
    return run_test(run, "lumora-launch-")


if __name__ == "__main__":
    sys.exit(main())
