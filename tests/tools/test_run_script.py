"""The run command (scripts/run.sh) in a copy of the repository whose heavy steps are
stand-ins: installing, building and the data generator are replaced by small scripts,
so what is checked is the run command's own road and how it ends.

- Without a display it goes straight to the scripted tour (which starts its own service)
  and generates no demo data; the X server it started is ended with it.
- Ctrl-C while the demo data is being generated ends the generator (no process of the
  run is left behind) and removes its half-written files.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WAIT = 120   # seconds: generous for a busy machine; every wait ends on its condition


def write_script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def processes_under(path):
    """Pids of live processes whose command line mentions `path`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().decode("utf-8", "replace")
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if path in cmdline and state != "Z":
            found.append(int(entry))
    return found


def wait_until(condition, timeout=WAIT):
    end = time.time() + timeout
    while not condition():
        if time.time() > end:
            return condition()
        time.sleep(0.05)
    return True


class RunScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lumora-run-script-")
        self.repo = os.path.join(self.tmp, "repo")
        self.bin = os.path.join(self.tmp, "bin")
        self.notes = os.path.join(self.tmp, "notes")
        os.makedirs(self.notes)
        for folder in ("scripts", "tools/fixtures"):
            os.makedirs(os.path.join(self.repo, folder))
        # The run command itself and the demo service's script are the real ones.
        for path in ("scripts/run.sh", "tools/demo_service.sh", "tools/fixtures/demo_auth.json"):
            shutil.copy(os.path.join(ROOT, path), os.path.join(self.repo, path))
        notes = self.notes
        write_script(os.path.join(self.repo, "scripts", "install-deps.sh"), "#!/bin/sh\nexit 0\n")
        write_script(os.path.join(self.repo, "scripts", "prepare-data.sh"), '#!/bin/sh\nmkdir -p "$1"\n')
        write_script(os.path.join(self.repo, "tools", "make_test_ca.sh"), '#!/bin/sh\nmkdir -p "$1"\n')
        # The generator: writes the start of both documents, then keeps working.
        write_script(os.path.join(self.repo, "tools", "make_catalogue.py"), """#!/usr/bin/env python3
import sys, time
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
for key in ("--out-satcat", "--out-gp"):
    with open(args[key], "w") as f:
        f.write("[" + '{"OBJECT_ID":"1998-067A"},' * 1000)
time.sleep(600)
""")
        write_script(os.path.join(self.repo, "tools", "tour.py"), """#!/usr/bin/env python3
import os, sys
with open(os.path.join(%r, "tour"), "w") as f:
    f.write(" ".join(sys.argv[1:]) + "\\n" + os.environ.get("DISPLAY", "") + "\\n")
""" % notes)
        write_script(os.path.join(self.repo, "build", "lumora"), "#!/bin/sh\nexit 0\n")
        # Building and the X server are stand-ins too; the X server runs until it is ended.
        write_script(os.path.join(self.bin, "cmake"), "#!/bin/sh\nexit 0\n")
        write_script(os.path.join(self.bin, "ninja"), "#!/bin/sh\nexit 0\n")
        write_script(os.path.join(self.bin, "xdpyinfo"), "#!/bin/sh\nexit 0\n")
        write_script(os.path.join(self.bin, "Xvfb"), '#!/bin/sh\necho $$ > %s/xvfb\nexec sleep 600 %s\n'
                     % (notes, self.tmp))
        self.env = dict(os.environ)
        self.env["PATH"] = self.bin + os.pathsep + self.env["PATH"]
        self.env.pop("LUMORA_AUTH", None)

    def tearDown(self):
        for pid in processes_under(self.tmp):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_script(self, env):
        # In a session of its own, as a terminal starts a command: Ctrl-C reaches its group.
        return subprocess.Popen(["bash", os.path.join(self.repo, "scripts", "run.sh")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)

    def test_without_a_display_the_tour_runs_first_and_the_x_server_ends_with_it(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        proc = self.run_script(env)
        out = proc.communicate(timeout=WAIT)[0].decode()
        self.assertEqual(proc.returncode, 0, out)
        with open(os.path.join(self.notes, "tour")) as f:
            args, display = f.read().splitlines()
        self.assertEqual(args, "--build build --out build/tour")
        self.assertTrue(display.startswith(":"), display)
        self.assertFalse(os.path.exists(os.path.join(self.repo, "build", "demo")), "demo data was prepared")
        self.assertNotIn("demo", out)
        self.assertTrue(wait_until(lambda: not processes_under(self.tmp)),
                        "left running: %s" % processes_under(self.tmp))

    def test_ctrl_c_during_the_demo_generation_ends_it_and_removes_partial_files(self):
        env = dict(self.env)
        env["DISPLAY"] = ":1"   # never opened: the run is interrupted before the program starts
        proc = self.run_script(env)
        demo = os.path.join(self.repo, "build", "demo")
        partial = lambda: [f for f in os.listdir(demo) if f.endswith(".tmp")] if os.path.isdir(demo) else []
        self.assertTrue(wait_until(lambda: len(partial()) == 2 or proc.poll() is not None),
                        "the generator never started writing")
        self.assertIsNone(proc.poll(), "the run ended before it was interrupted")
        os.killpg(proc.pid, signal.SIGINT)   # what Ctrl-C in the terminal sends
        out = proc.communicate(timeout=WAIT)[0].decode()
        self.assertEqual(proc.returncode, 130, out)
        self.assertTrue(wait_until(lambda: not processes_under(self.tmp)),
                        "left running after Ctrl-C: %s" % processes_under(self.tmp))
        self.assertEqual(partial(), [])


if __name__ == "__main__":
    unittest.main()
