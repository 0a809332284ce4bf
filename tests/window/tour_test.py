#!/usr/bin/env python3
"""The scripted tour (tools/tour.py) as a window test: the real program driven through
its main road, the refused-login and service-down starts, and the empty-catalogue and
rate-limit answers after a good download, under the display the test script provides.
Screenshots and logs land in BUILD_DIR/tour-test (the run command's tour keeps BUILD_DIR/tour)."""
import argparse
import os
import subprocess
import sys


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    args = p.parse_args()
    if not os.environ.get("DISPLAY"):
        print("tour_test: no DISPLAY; the test script starts Xvfb for the window tests")
        return 1
    cmd = [sys.executable, os.path.join(args.source, "tools", "tour.py"),
           "--build", args.build, "--out", os.path.join(args.build, "tour-test")]
    return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
