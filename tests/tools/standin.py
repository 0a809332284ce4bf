"""Starts the stand-in service for tests and runs curl against it the way the program does."""

import os
import resource
import signal
import subprocess
import sys
import threading

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.path.join(ROOT, "tools")
FIXTURES = os.path.join(TOOLS, "fixtures")
SERVICE = os.path.join(TOOLS, "standin_service.py")
MAKE_CA = os.path.join(TOOLS, "make_test_ca.sh")

SATCAT_PATH = "/basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID"
GP_PATH = "/basicspacedata/query/class/gp/EPOCH/%3Enow-30/orderby/OBJECT_ID/format/json"


def make_ca(directory):
    subprocess.run([MAKE_CA, directory], check=True, stdout=subprocess.DEVNULL)
    return {name: os.path.join(directory, name + ".pem") for name in ("ca", "other_ca", "server")}


class Service:
    """One stand-in process; stop() ends it. PORT is read from its first output line."""

    def __init__(self, certdir, *extra, satcat=None, gp=None, credentials=None, log=None):
        satcat = satcat or os.path.join(FIXTURES, "satcat_tiny.json")
        gp = gp or os.path.join(FIXTURES, "gp_tiny.json")
        credentials = credentials or os.path.join(FIXTURES, "auth_special.json")
        args = [sys.executable, SERVICE, "--port", "0",
                "--cert", os.path.join(certdir, "server.pem"),
                "--key", os.path.join(certdir, "server.key"),
                "--credentials", credentials, "--satcat", satcat, "--gp", gp]
        args += ["--log", log] if log else ["--quiet"]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        line = [None]

        def read_first_line():
            line[0] = self.proc.stdout.readline()

        reader = threading.Thread(target=read_first_line, daemon=True)
        reader.start()
        reader.join(20)
        first = line[0] or ""
        if not first.startswith("PORT "):
            self.stop()
            raise RuntimeError("stand-in did not start: %r %s" % (first, self.proc.stderr.read()))
        self.port = int(first.split()[1])
        self.base = "https://127.0.0.1:%d" % self.port

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()


def curl_login_then_query(base, query_path, body, workdir, ca, out_name="query.json",
                          login_reply="login_reply.txt", extra_env=None, stall_seconds=60,
                          largest_answer=None):
    """The program's download: one curl, login post with the body on standard input, then
    --next the query with the session cookie. An HTTP error stops curl (exit 22) with the
    answer's body kept in its file; a transfer slower than 1 byte/s for stall_seconds ends
    it (exit 28). With largest_answer, an answer announced longer ends curl (exit 63) and
    one that grows longer unannounced is stopped by the file size limit (SIGXFSZ).
    Returns (exit code, standard error bytes)."""
    each = ["--proto", "=https", "--connect-timeout", "30",
            "--speed-limit", "1", "--speed-time", str(stall_seconds), "--fail-with-body",
            "-c", "cookies.txt", "-b", "cookies.txt"]
    preexec = None
    if largest_answer is not None:
        each += ["--max-filesize", str(largest_answer)]

        def preexec():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (largest_answer, largest_answer))
    args = (["curl", "-q", "--fail-early"] + each +
            ["--data-binary", "@-", "-o", login_reply, base + "/ajaxauth/login", "--next"] +
            each + ["-o", out_name, base + query_path])
    env = dict(os.environ, CURL_CA_BUNDLE=ca)
    env.update(extra_env or {})
    proc = subprocess.run(args, input=body.encode("utf-8"), cwd=workdir, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=preexec)
    return proc.returncode, proc.stderr


def curl(args, ca, workdir, body=None):
    """A single curl call; returns (exit code, standard output, standard error)."""
    env = dict(os.environ, CURL_CA_BUNDLE=ca)
    proc = subprocess.run(["curl", "-sS"] + list(args), cwd=workdir, env=env,
                          input=body.encode("utf-8") if body is not None else None,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return proc.returncode, proc.stdout, proc.stderr
