"""The stand-in service, driven by the real curl exactly as the program's download child."""

import http.client
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import standin  # noqa: E402
from standin import FIXTURES, GP_PATH, SATCAT_PATH  # noqa: E402

HEADER_1 = "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current"
HEADER_2 = "                                 Dload  Upload   Total   Spent    Left  Speed"


def load_manifest():
    with open(os.path.join(FIXTURES, "manifest.json"), encoding="utf-8") as f:
        return json.load(f)


def fixture_bytes(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def auth():
    with open(os.path.join(FIXTURES, "auth_special.json"), encoding="utf-8") as f:
        return json.load(f)


GOOD_BODY = load_manifest()["auth_special.json"]["form_body"]
WRONG_BODY = "identity=first.last%2Borbit-viewer%40example-mail.org&password=wrong"
RATE_LIMIT_TEXT = b"violated your query rate limit"


def meters(stderr):
    """Splits curl's standard error into its meters: lists of progress rows (without \\r)."""
    text = stderr.decode("latin-1")
    parts = text.split(HEADER_1 + "\n" + HEADER_2 + "\n")
    return parts[0], [re.findall(r"\r([^\r\n]{78})", part) for part in parts[1:]]


def cookie_names(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 7:
                names.append(fields[5])
    return names


class StandinCase(unittest.TestCase):
    service_args = ("--rate-per-minute", "1000", "--rate-per-hour", "100000")

    @classmethod
    def setUpClass(cls):
        if shutil.which("curl") is None or shutil.which("openssl") is None:
            raise unittest.SkipTest("curl and openssl are needed")
        cls.tmp = tempfile.mkdtemp(prefix="standin_test_")
        cls.certs = standin.make_ca(os.path.join(cls.tmp, "certs"))
        cls.certdir = os.path.join(cls.tmp, "certs")
        cls.log = os.path.join(cls.tmp, "service.log")
        cls.service = standin.Service(cls.certdir, *cls.service_args, log=cls.log)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.tmp)

    def download(self, path=SATCAT_PATH, body=GOOD_BODY, ca=None, service=None):
        service = service or self.service
        return standin.curl_login_then_query(service.base, path, body, self.work,
                                             ca or self.certs["ca"])

    def file(self, name):
        return os.path.join(self.work, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()


class ProtocolTest(StandinCase):

    def test_login_then_query_in_one_curl(self):
        for path, fixture in ((SATCAT_PATH, "satcat_tiny.json"), (GP_PATH, "gp_tiny.json")):
            with self.subTest(path=path):
                self.work = tempfile.mkdtemp(dir=self.tmp)
                rc, err = self.download(path)
                self.assertEqual(rc, 0, err)
                self.assertEqual(self.read("query.json"), fixture_bytes(fixture))
                self.assertEqual(self.read("login_reply.txt"), b"")
                self.assertIn("chocolatechip", cookie_names(self.file("cookies.txt")))
                before, ms = meters(err)
                self.assertEqual(before, "")
                self.assertEqual(len(ms), 2, "one meter for the login, one for the query")
                self.assertTrue(ms[1][-1].startswith("100 "), ms[1][-1])

    def test_credentials_must_arrive_whole(self):
        a = auth()
        cases = (
            ("encoded, space as +", GOOD_BODY, True),
            ("encoded, space as %20", GOOD_BODY.replace("+long+", "%20long%20"), True),
            ("not encoded", "identity=%s&password=%s" % (a["email"], a["password"]), False),
            ("cut to 20 and 16", "identity=%s&password=%s" % (
                a["email"][:20].replace("+", "%2B").replace("@", "%40"),
                a["password"][:16].replace("&", "%26").replace("=", "%3D")
                .replace("+", "%2B").replace("%41", "%2541").replace(" ", "+")), False),
        )
        for name, body, ok in cases:
            with self.subTest(name):
                rc, out, err = standin.curl(
                    ["--data-binary", "@-", self.service.base + "/ajaxauth/login"],
                    self.certs["ca"], self.work, body=body)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out, b"" if ok else b'{"Login":"Failed"}')

    def test_refused_login_leaves_no_session_and_no_output(self):
        rc, err = self.download()          # a good session first, in the same cookie jar
        self.assertEqual(rc, 0, err)
        os.remove(self.file("query.json"))
        rc, err = self.download(body=WRONG_BODY)
        self.assertEqual(rc, 22, err)
        self.assertIn(b"returned error: 500", err)
        self.assertEqual(self.read("login_reply.txt"), b'{"Login":"Failed"}')
        # The query's error page, not a document.
        self.assertIn(b"You must be logged in", self.read("query.json"))
        self.assertNotIn("chocolatechip", cookie_names(self.file("cookies.txt")))

    def test_query_without_valid_session_is_http_500(self):
        for name, cookie in (("no cookie", None), ("unknown session", "chocolatechip=abc123")):
            with self.subTest(name):
                args = ["-o", "/dev/null", "-w", "%{http_code}", self.service.base + SATCAT_PATH]
                if cookie:
                    args = ["-b", cookie] + args
                rc, out, err = standin.curl(args, self.certs["ca"], self.work)
                self.assertEqual((rc, out), (0, b"500"), err)

    def test_single_command_post_is_retired(self):
        body = GOOD_BODY + "&query=" + "https%3A%2F%2F127.0.0.1" + SATCAT_PATH.replace("/", "%2F")
        rc, out, err = standin.curl(
            ["-w", "\n%{http_code}", "--data-binary", "@-", self.service.base + "/ajaxauth/login"],
            self.certs["ca"], self.work, body=body)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, b"Single command deprecated. See API help for cookie use.\n200")

    def test_unknown_paths_are_404(self):
        retired = "/basicspacedata/query/class/tle_latest/ORDINAL/1/EPOCH/%3Enow-30/orderby/" \
                  "OBJECT_ID/format/json"
        for path in ("/", retired, SATCAT_PATH + "/extra", "/ajaxauth/login/"):
            with self.subTest(path=path):
                rc, out, err = standin.curl(["-b", "cookies.txt", "-o", "/dev/null", "-w",
                                             "%{http_code}", self.service.base + path],
                                            self.certs["ca"], self.work)
                self.assertEqual(out, b"404", err)

    def test_headers_of_login_and_query(self):
        rc, out, err = standin.curl(["-c", "cookies.txt", "-D", "-", "-o", "/dev/null",
                                     "--data-binary", "@-", self.service.base + "/ajaxauth/login"],
                                    self.certs["ca"], self.work, body=GOOD_BODY)
        self.assertEqual(rc, 0, err)
        self.assertRegex(out.decode(), r"(?i)set-cookie: chocolatechip=[0-9a-f]{32,}; "
                                       r"path=/; secure; httponly\r\n")
        rc, out, err = standin.curl(["-b", "cookies.txt", "-D", "-", "-o", "/dev/null",
                                     self.service.base + GP_PATH], self.certs["ca"], self.work)
        self.assertEqual(rc, 0, err)
        headers = out.decode().lower()
        self.assertIn("content-type: application/json\r\n", headers)
        self.assertIn("content-length: %d\r\n" % len(fixture_bytes("gp_tiny.json")), headers)

    def test_decoded_greater_than_sign_is_accepted(self):
        context = ssl.create_default_context(cafile=self.certs["ca"])
        conn = http.client.HTTPSConnection("127.0.0.1", self.service.port, context=context,
                                           timeout=20)
        conn.request("POST", "/ajaxauth/login", body=GOOD_BODY,
                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        reply = conn.getresponse()
        reply.read()
        cookie = reply.getheader("Set-Cookie").split(";")[0]
        conn.request("GET", GP_PATH.replace("%3E", ">"), headers={"Cookie": cookie})
        reply = conn.getresponse()
        self.assertEqual(reply.status, 200)
        self.assertEqual(reply.read(), fixture_bytes("gp_tiny.json"))
        conn.close()

    def test_wrong_certificate_authority_is_refused(self):
        rc, err = self.download(ca=self.certs["other_ca"])
        self.assertEqual(rc, 60, err)
        self.assertFalse(os.path.exists(self.file("query.json")))

    def test_log_holds_no_credentials_or_form_body(self):
        self.download()
        self.download(body=WRONG_BODY)
        with open(self.log, encoding="utf-8") as f:
            log = f.read()
        self.assertIn("login ok", log)
        self.assertIn("login refused", log)
        a = auth()
        for secret in (a["password"], a["email"], "p%26ss", "identity=", "password=", "wrong"):
            self.assertNotIn(secret, log)


class RateLimitTest(StandinCase):
    service_args = ("--rate-per-minute", "4", "--rate-per-hour", "1000")

    def status(self, service, path="/ajaxauth/logout"):
        """(HTTP status, whether the body says the rate limit was violated)."""
        rc, out, err = standin.curl(["-w", "\n%{http_code}", service.base + path],
                                    self.certs["ca"], self.work)
        body, _, code = out.rpartition(b"\n")
        return code.decode(), RATE_LIMIT_TEXT in body

    def test_limits_per_minute_and_per_hour(self):
        hour = standin.Service(self.certdir, "--rate-per-minute", "100", "--rate-per-hour", "3")
        try:
            for name, service, allowed in (("minute", self.service, 3), ("hour", hour, 2)):
                with self.subTest(name):
                    answers = [self.status(service) for _ in range(allowed + 2)]
                    # Over the limit the service answers HTTP 500 and says why in its body.
                    self.assertEqual(answers, [("200", False)] * allowed + [("500", True)] * 2)
        finally:
            hour.stop()

    def test_rate_limited_login_stops_the_download(self):
        other = standin.Service(self.certdir, "--rate-per-minute", "2", "--rate-per-hour", "100",
                                log=os.path.join(self.work, "rate.log"))
        try:
            self.assertEqual(self.status(other), ("200", False))      # uses up the minute
            rc, err = self.download(service=other)
            self.assertEqual(rc, 22, err)
            self.assertIn(b"returned error: 500", err)
            self.assertIn(RATE_LIMIT_TEXT, self.read("login_reply.txt"))
            self.assertFalse(os.path.exists(self.file("query.json")))
        finally:
            other.stop()
        with open(os.path.join(self.work, "rate.log"), encoding="utf-8") as f:
            self.assertNotIn("basicspacedata", f.read(), "--fail-early must skip the query")


class FailModeTest(StandinCase):

    def test_fail_modes(self):
        whole = fixture_bytes("satcat_tiny.json")
        cases = (
            ("http500", lambda rc, body: rc == 22 and b"Internal Server Error" in body),
            ("rate-limit", lambda rc, body: rc == 22 and RATE_LIMIT_TEXT in body),
            ("empty-list", lambda rc, body: rc == 0 and body == b"[]"),
            ("garbage", lambda rc, body: rc == 0 and body.startswith(b"<!DOCTYPE html>")),
            ("error-object", lambda rc, body: rc == 0 and isinstance(json.loads(body), dict)),
            ("truncated", lambda rc, body: rc not in (0, 22) and len(body or b"") < len(whole)),
            ("truncated-json", lambda rc, body: rc == 0 and body == whole[:len(whole) // 2]),
            # curl follows no redirect: it keeps the page about the move.
            ("redirect", lambda rc, body: rc == 0 and body.startswith(b"<html>")),
        )
        for mode, check in cases:
            with self.subTest(mode):
                self.work = tempfile.mkdtemp(dir=self.tmp)
                svc = standin.Service(self.certdir, "--fail-mode", mode, "--fail-on", "satcat")
                try:
                    rc, err = self.download(service=svc)
                    body = self.read("query.json") if os.path.exists(
                        self.file("query.json")) else None
                    self.assertTrue(check(rc, body), (rc, err, (body or b"")[:80]))
                    rc, err = self.download(GP_PATH, service=svc)    # the other query is fine
                    self.assertEqual((rc, self.read("query.json")),
                                     (0, fixture_bytes("gp_tiny.json")), err)
                finally:
                    svc.stop()


    def test_fail_modes_on_the_login(self):
        """The login answered with an error: curl stops there (the query is never sent) and
        the login reply file holds the answer's body."""
        for mode, text in (("rate-limit", RATE_LIMIT_TEXT), ("http500", b"Internal Server Error")):
            with self.subTest(mode):
                self.work = tempfile.mkdtemp(dir=self.tmp)
                log = os.path.join(self.work, "service.log")
                svc = standin.Service(self.certdir, "--fail-mode", mode, "--fail-on", "login", log=log)
                try:
                    rc, err = self.download(service=svc)
                finally:
                    svc.stop()
                self.assertEqual(rc, 22, err)
                self.assertIn(b"returned error: 500", err)
                self.assertIn(text, self.read("login_reply.txt"))
                self.assertFalse(os.path.exists(self.file("query.json")))
                with open(log, encoding="utf-8") as f:
                    self.assertNotIn("basicspacedata", f.read())

    def test_login_modes_that_answer_otherwise(self):
        """echo-form refuses the login with a text that repeats the posted form (the
        password as sent and decoded); redirect sends the login elsewhere. Either way no
        session is opened, so the query is refused too."""
        cases = (("echo-form", 22, lambda reply: b"Wrong password " in reply and
                  GOOD_BODY.encode("utf-8") in reply),
                 ("redirect", 22, lambda reply: reply.startswith(b"<html>")))
        for mode, code, check in cases:
            with self.subTest(mode):
                self.work = tempfile.mkdtemp(dir=self.tmp)
                svc = standin.Service(self.certdir, "--fail-mode", mode, "--fail-on", "login")
                try:
                    rc, err = self.download(service=svc)
                finally:
                    svc.stop()
                self.assertEqual(rc, code, err)
                self.assertTrue(check(self.read("login_reply.txt")), self.read("login_reply.txt")[:200])

    def test_stall_holds_the_connection_until_curl_gives_up(self):
        svc = standin.Service(self.certdir, "--fail-mode", "stall", "--fail-on", "gp")
        try:
            rc, err = standin.curl_login_then_query(svc.base, GP_PATH, GOOD_BODY, self.work,
                                                    self.certs["ca"], stall_seconds=2)
            whole = fixture_bytes("gp_tiny.json")
            self.assertEqual(rc, 28, err)
            self.assertIn(b"Operation too slow", err)
            # Half the document arrived before the silence.
            self.assertEqual(self.read("query.json"), whole[:len(whole) // 2])
            rc, err = self.download(service=svc)                    # the other query is fine
            self.assertEqual((rc, self.read("query.json")), (0, fixture_bytes("satcat_tiny.json")), err)
        finally:
            svc.stop()

    def test_endless_and_oversized_answers_stop_at_the_limit(self):
        """An answer past the limit: announced (oversized), curl refuses it before its body;
        without a length (endless), the file size limit stops curl at the limit."""
        limit = 64 * 1024
        for mode, check in (("oversized", lambda rc, size: rc == 63 and size == 0),
                            ("endless", lambda rc, size: rc == -signal.SIGXFSZ and size == limit)):
            with self.subTest(mode):
                self.work = tempfile.mkdtemp(dir=self.tmp)
                svc = standin.Service(self.certdir, "--fail-mode", mode, "--fail-on", "satcat")
                try:
                    rc, err = standin.curl_login_then_query(svc.base, SATCAT_PATH, GOOD_BODY,
                                                            self.work, self.certs["ca"],
                                                            largest_answer=limit)
                finally:
                    svc.stop()
                size = os.path.getsize(self.file("query.json")) \
                    if os.path.exists(self.file("query.json")) else 0
                self.assertTrue(check(rc, size), (rc, size, err[-200:]))
                if mode == "endless":
                    self.assertTrue(self.read("query.json").startswith(b'[{"OBJECT_ID":'))


class ThrottleTest(StandinCase):

    def test_throttled_answer_moves_the_meter(self):
        big = os.path.join(self.tmp, "big.json")
        entries = json.loads(fixture_bytes("satcat_tiny.json")) * 8   # about 50 KB
        with open(big, "w", encoding="utf-8") as f:
            json.dump(entries, f)
        svc = standin.Service(self.certdir, "--throttle", "16000", satcat=big)
        try:
            rc, err = self.download(service=svc)
        finally:
            svc.stop()
        self.assertEqual(rc, 0, err)
        with open(big, "rb") as f:
            self.assertEqual(self.read("query.json"), f.read())
        received = [int(row[9:15].strip() or 0) for row in meters(err)[1][1]
                    if row[:3].strip().isdigit() and row[9:15].strip().isdigit()]
        rising = sorted(set(r for r in received if 0 < r))
        self.assertGreaterEqual(len(rising), 2, meters(err)[1][1])


class CommandLineTest(unittest.TestCase):

    def run_service(self, *args):
        return subprocess.run([sys.executable, standin.SERVICE] + list(args), timeout=30,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_bad_invocations_end_with_a_message(self):
        tmp = tempfile.mkdtemp(prefix="standin_cli_")
        self.addCleanup(shutil.rmtree, tmp, True)
        bad_auth = os.path.join(tmp, "bad.json")
        with open(bad_auth, "w") as f:
            f.write('["not", "an", "object"]')
        common = ["--cert", "missing.pem", "--key", "missing.key"]
        cases = (
            (common, "give --credentials"),
            (common + ["--credentials", bad_auth], "\"email\" and \"password\""),
            (common + ["--email", "a", "--password", "b", "--host", "0.0.0.0"], "loopback"),
            (common + ["--email", "a", "--password", "b", "--satcat",
                       os.path.join(tmp, "nothing.json")], "nothing.json"),
            (common + ["--email", "a", "--password", "b"], "cannot load certificate"),
            (common + ["--email", "a", "--password", "b", "--fail-mode", "stall", "--fail-on",
                       "login"], "--fail-on login takes"),
        )
        for args, message in cases:
            with self.subTest(message):
                proc = self.run_service(*args)
                self.assertNotEqual(proc.returncode, 0)
                self.assertIn(message, proc.stderr)
                self.assertEqual(proc.stdout, "")


class CapturedMeterFixtureTest(unittest.TestCase):
    """The committed meter bytes have the shape the program's progress parser relies on."""

    def test_captured_meters(self):
        for name, error in (("curl_meter_ok.txt", None),
                            ("curl_meter_refused.txt", b"curl: (22) The requested URL "
                                                       b"returned error: 500\n")):
            with self.subTest(name):
                data = fixture_bytes(name)
                before, ms = meters(data)
                self.assertEqual(before, "")
                self.assertEqual(len(ms), 2)
                self.assertEqual(len(HEADER_1), 79)
                self.assertEqual(len(HEADER_2), 77)
                self.assertTrue(all(len(r) == 78 for m in ms for r in m))
                if error:
                    self.assertTrue(data.endswith(error))
                else:
                    self.assertTrue(data.endswith(b"\n"))
                    self.assertGreaterEqual(len(ms[1]), 5)


if __name__ == "__main__":
    unittest.main()
