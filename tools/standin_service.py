#!/usr/bin/env python3
"""Stand-in of the orbital catalogue web service, on loopback over HTTPS.

It speaks the service's protocol as it is today, so that the program's download can be
tested and demonstrated without an account or a network:

  POST /ajaxauth/login  form body identity=...&password=...
      right credentials -> 200, empty body, Set-Cookie: chocolatechip=<random>; path=/; secure; httponly
      wrong credentials -> 200, body {"Login":"Failed"} (and any session the request named ends)
      form that also carries "query" (the retired single-command use)
                        -> 200, text "Single command deprecated. See API help for cookie use."
  GET  /ajaxauth/logout -> ends the session
  GET  /basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID
  GET  /basicspacedata/query/class/gp/EPOCH/%3Enow-30/orderby/OBJECT_ID/format/json
      ("%3E" may also arrive decoded as ">")
      valid session -> 200, the --satcat / --gp file, application/json, with Content-Length,
                       sent in chunks (--throttle slows it down)
      no session    -> 500
  anything else     -> 404
  Rate limit per client address: fewer than --rate-per-minute (30) requests a minute and
  --rate-per-hour (300) an hour; the request that would reach a limit gets what the service
  sends then: HTTP 500 with a body that says "violated your query rate limit".
  --fail-mode makes the requests --fail-on names misbehave (see --help), among them the
  rate-limit answer on demand, an empty list and a transfer that stalls half way.

Start-up: with --port 0 a free port is picked; the first line on standard output is always
"PORT <n>". Passwords and form bodies are never logged.

How the program's curl child talks to it (one child, one progress meter, login reply kept
out of the output file, form body on standard input, certificate verified through
CURL_CA_BUNDLE; tools/README.md has the details):

  EACH="--proto =https --connect-timeout 30 --speed-limit 1024 --speed-time 60 \\
        --fail-with-body -c cookies.txt -b cookies.txt"
  printf '%s' 'identity=user%40example.org&password=p%26ss' | \\
  curl -q --fail-early $EACH --data-binary @- -o login_reply \\
       https://127.0.0.1:PORT/ajaxauth/login \\
       --next $EACH -o spaceTrackQuery_SATCAT.json.part \\
       https://127.0.0.1:PORT/basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID

Options after --next apply to the second transfer only, so they are given again. A refused
login leaves no session, so the query then fails with HTTP 500 and curl exits 22; the login
reply file tells it apart ({"Login":"Failed"}), and with --fail-with-body the error answer's
own text (such as the rate-limit text) stays in its file.
"""

import argparse
import gzip
import hmac
import http.server
import ipaddress
import json
import os
import secrets
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from collections import deque

LOGIN_PATH = "/ajaxauth/login"
LOGOUT_PATH = "/ajaxauth/logout"
SATCAT_PATH = "/basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID"
GP_PATH = "/basicspacedata/query/class/gp/EPOCH/>now-30/orderby/OBJECT_ID/format/json"

COOKIE_NAME = "chocolatechip"
SINGLE_COMMAND_TEXT = "Single command deprecated. See API help for cookie use."
LOGIN_FAILED_BODY = '{"Login":"Failed"}'
SESSION_SECONDS = 2 * 3600
MAX_FORM_BYTES = 64 * 1024
CHUNK_BYTES = 16 * 1024

FAIL_MODES = ("none", "http500", "garbage", "error-object", "truncated", "truncated-json",
              "rate-limit", "empty-list", "stall", "redirect", "echo-form", "endless", "oversized",
              "long-headers", "huge-header")
# Modes that can hit the login post as well as the queries (echo-form, long-headers and
# huge-header hit only the login).
LOGIN_FAIL_MODES = ("http500", "rate-limit", "redirect", "echo-form", "long-headers", "huge-header")
# A refused login behind 24 kB of headers in six lines, or behind one header line of 200 kB
# (past the 100 kB that curl takes).
LONG_HEADER_LINES = 6
LONG_HEADER_BYTES = 4096
HUGE_HEADER_BYTES = 200 * 1024
# Where a redirect answer sends the client (a captive page, a moved service).
REDIRECT_LOCATION = "https://portal.invalid/login"
REDIRECT_BODY = b"<html><body>Moved: see the portal.</body></html>\n"
FAIL_TARGETS = ("both", "satcat", "gp", "login")
GARBAGE_BODY = (b"<!DOCTYPE html>\n<html><head><title>Service unavailable</title></head>\n"
                b"<body><h1>The service is down for maintenance</h1></body></html>\n")
ERROR_OBJECT_BODY = b'{"error":"Query failed on the server"}'
# The service answers a request over its rate limit with HTTP 500 and this text.
RATE_LIMIT_BODY = (b'{"error":"You\'ve violated your query rate limit. '
                   b'Please wait a minute before you send more requests."}')
# A stalled answer holds its connection this long at most, or until the client leaves.
STALL_HOLD_SECONDS = 600
# An endless answer ends here at the latest, if the client never leaves; an oversized one
# announces this length.
ENDLESS_CAP_BYTES = 8 << 30
OVERSIZED_ANNOUNCED_BYTES = 4 << 30


class ServiceState:
    """Credentials, open sessions and the request history of each client."""

    def __init__(self, email, password, per_minute, per_hour):
        self.email = email.encode("utf-8")
        self.password = password.encode("utf-8")
        self.per_minute = per_minute
        self.per_hour = per_hour
        self.sessions = {}   # token -> expiry (monotonic seconds)
        self.history = {}    # client address -> deque of request times (monotonic)
        self.lock = threading.Lock()

    def credentials_match(self, identity, password):
        # Both comparisons always run, in constant time, so timing tells nothing.
        ok_id = hmac.compare_digest(identity.encode("utf-8"), self.email)
        ok_pw = hmac.compare_digest(password.encode("utf-8"), self.password)
        return ok_id and ok_pw

    def open_session(self):
        token = secrets.token_hex(24)
        with self.lock:
            self.sessions[token] = time.monotonic() + SESSION_SECONDS
        return token

    def session_valid(self, token):
        if not token:
            return False
        with self.lock:
            expiry = self.sessions.get(token)
            if expiry is None:
                return False
            if expiry < time.monotonic():
                del self.sessions[token]
                return False
            return True

    def end_session(self, token):
        with self.lock:
            self.sessions.pop(token, None)

    def admit(self, client):
        """Counts a request; False when it would reach the minute or hour limit."""
        now = time.monotonic()
        with self.lock:
            times = self.history.setdefault(client, deque())
            while times and times[0] <= now - 3600:
                times.popleft()
            last_minute = sum(1 for t in times if t > now - 60)
            if last_minute + 1 >= self.per_minute or len(times) + 1 >= self.per_hour:
                return False
            times.append(now)
            return True


class Document:
    """A file served by a query: kept in memory (a .gz file is unpacked once)."""

    def __init__(self, path):
        self.path = path
        if path is None:
            self.data = b"[]"
        elif path.endswith(".gz"):
            with gzip.open(path, "rb") as f:
                self.data = f.read()
        else:
            with open(path, "rb") as f:
                self.data = f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandinService/1.0"
    sys_version = ""
    timeout = 60  # seconds a silent connection is kept

    def setup(self):
        super().setup()
        # The TLS handshake runs here, in the request thread, so a slow or broken client
        # never blocks the accept loop.
        self.request.do_handshake()

    # --- helpers -------------------------------------------------------------------------

    def log_message(self, fmt, *args):
        # The default would print the request line only; every answer is logged in _log.
        pass

    def _log(self, status, note=""):
        self.server.log_line("%s %s %s %d %s" % (self.client_address[0], self.command,
                                                  self._path_for_log(), status, note))

    def _path_for_log(self):
        # The query part of a URL could carry credentials: log the path only.
        return urllib.parse.urlsplit(self.path).path[:300]

    def _send(self, status, body, content_type="text/plain; charset=utf-8", headers=(),
              note=""):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self._log(status, note)

    def _session_token(self):
        raw = self.headers.get("Cookie", "")
        for part in raw.split(";"):
            name, _, value = part.strip().partition("=")
            if name == COOKIE_NAME:
                return value
        return None

    def _admitted(self):
        if self.server.state.admit(self.client_address[0]):
            return True
        self._send(500, RATE_LIMIT_BODY, content_type="application/json", note="rate limited")
        return False

    def _fails_here(self, kind):
        """The fail mode applies to this request ("login", "satcat" or "gp")."""
        on = self.server.fail_on
        if self.server.fail_mode == "none":
            return False
        if kind == "login":
            return on == "login"
        return on in ("both", kind)

    # --- requests ------------------------------------------------------------------------

    def do_POST(self):
        if not self._admitted():
            self._discard_body()
            return
        path = urllib.parse.urlsplit(self.path).path
        if path != LOGIN_PATH:
            self._discard_body()
            self._send(404, "Not found\n")
            return
        form = self._read_form()
        if form is None:
            return
        if self._fails_here("login"):
            if self.server.fail_mode == "echo-form":
                # A careless service repeats what was posted, as sent and decoded.
                password = form.get("password", [""])[0]
                self._send(401, "Wrong password %s for %s\n" % (password, self._raw_form),
                           note="fail-mode echo-form")
            elif self.server.fail_mode in ("long-headers", "huge-header"):
                if self.server.fail_mode == "long-headers":
                    padding = tuple(("X-Padding-%d" % i, "p" * LONG_HEADER_BYTES)
                                    for i in range(LONG_HEADER_LINES))
                else:
                    padding = (("X-Padding", "p" * HUGE_HEADER_BYTES),)
                self._send(200, LOGIN_FAILED_BODY, content_type="application/json", headers=padding,
                           note="fail-mode " + self.server.fail_mode)
            elif self.server.fail_mode == "redirect":
                self._send(302, REDIRECT_BODY, content_type="text/html; charset=utf-8",
                           headers=(("Location", REDIRECT_LOCATION),), note="fail-mode redirect")
            elif self.server.fail_mode == "rate-limit":
                self._send(500, RATE_LIMIT_BODY, content_type="application/json",
                           note="fail-mode rate-limit")
            else:
                self._send(500, "<html><body><h1>Internal Server Error</h1></body></html>\n",
                           content_type="text/html; charset=utf-8", note="fail-mode http500")
            return
        identity = form.get("identity", [""])[0]
        password = form.get("password", [""])[0]
        ok = self.server.state.credentials_match(identity, password)
        old = self._session_token()
        if old:
            self.server.state.end_session(old)
        headers = []
        if ok:
            token = self.server.state.open_session()
            headers.append(("Set-Cookie", "%s=%s; path=/; secure; httponly" % (COOKIE_NAME, token)))
        elif old:
            headers.append(("Set-Cookie", "%s=deleted; path=/; secure; httponly; "
                            "expires=Thu, 01 Jan 1970 00:00:00 GMT" % COOKIE_NAME))
        if "query" in form:
            self._send(200, SINGLE_COMMAND_TEXT, headers=headers, note="single command")
        elif ok:
            self._send(200, b"", content_type="application/json", headers=headers,
                       note="login ok")
        else:
            self._send(200, LOGIN_FAILED_BODY, content_type="application/json",
                       headers=headers, note="login refused")

    def do_GET(self):
        if not self._admitted():
            return
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path == LOGOUT_PATH:
            token = self._session_token()
            if token:
                self.server.state.end_session(token)
            self._send(200, '"Successfully logged out"', content_type="application/json")
            return
        doc = self.server.documents.get(path)
        if doc is None:
            self._send(404, "Not found\n")
            return
        if not self.server.state.session_valid(self._session_token()):
            self._send(500, "<html><body><h1>Internal Server Error</h1>"
                            "<p>You must be logged in to run this query.</p></body></html>\n",
                       content_type="text/html; charset=utf-8", note="no session")
            return
        self._serve_document(doc, path)

    def _serve_document(self, doc, path):
        mode = self.server.fail_mode
        if self._fails_here(self.server.query_kind(path)):
            if mode == "rate-limit":
                self._send(500, RATE_LIMIT_BODY, content_type="application/json",
                           note="fail-mode rate-limit")
                return
            if mode == "empty-list":
                self._send(200, b"[]", content_type="application/json", note="fail-mode empty-list")
                return
            if mode == "stall":
                self._stall(doc)
                return
            if mode in ("endless", "oversized"):
                self._endless(announce=mode == "oversized")
                return
            if mode == "redirect":
                self._send(302, REDIRECT_BODY, content_type="text/html; charset=utf-8",
                           headers=(("Location", REDIRECT_LOCATION),), note="fail-mode redirect")
                return
            if mode == "http500":
                self._send(500, "<html><body><h1>Internal Server Error</h1></body></html>\n",
                           content_type="text/html; charset=utf-8", note="fail-mode http500")
                return
            if mode == "garbage":
                self._send(200, GARBAGE_BODY, content_type="text/html; charset=utf-8",
                           note="fail-mode garbage")
                return
            if mode == "error-object":
                self._send(200, ERROR_OBJECT_BODY, content_type="application/json",
                           note="fail-mode error-object")
                return
            if mode == "truncated-json":
                # A complete HTTP answer whose JSON stops in the middle.
                self._stream(doc.data[:len(doc.data) // 2], len(doc.data) // 2,
                             note="fail-mode truncated-json")
                return
            if mode == "truncated":
                # The connection drops half way through the announced length.
                self._stream(doc.data[:len(doc.data) // 2], len(doc.data),
                             note="fail-mode truncated")
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return
        self._stream(doc.data, len(doc.data), note="%d bytes" % len(doc.data))

    def _stall(self, doc):
        """Headers and half of the document, then nothing more: the connection is held
        until the client gives up (or STALL_HOLD_SECONDS pass)."""
        half = doc.data[:max(1, len(doc.data) // 2)]
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(doc.data)))
        self.end_headers()
        try:
            self.wfile.write(half)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True
            return
        self._log(200, "fail-mode stall after %d bytes" % len(half))
        self.close_connection = True
        end = time.monotonic() + STALL_HOLD_SECONDS
        while time.monotonic() < end:
            ready, _, _ = select.select([self.connection], [], [], 1.0)
            if not ready:
                continue
            try:
                if not self.connection.recv(4096):
                    break
            except (OSError, ValueError):
                break
        self.server.log_line("%s stalled answer ended: client gone" % self.client_address[0])

    def _endless(self, announce):
        """A JSON list that never ends: without a length (read until the connection
        closes), or announcing OVERSIZED_ANNOUNCED_BYTES; sent until the client leaves."""
        entry = b'{"OBJECT_ID":"2000-001A","APOGEE":"500","COMMENT":null,"OBJECT_NAME":"' + \
            b"x" * 100 + b'"},'
        block = entry * max(1, CHUNK_BYTES // len(entry))
        cap = OVERSIZED_ANNOUNCED_BYTES if announce else ENDLESS_CAP_BYTES
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if announce:
            self.send_header("Content-Length", str(cap))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        note = "fail-mode %s" % ("oversized" if announce else "endless")
        sent = 0
        try:
            self.wfile.write(b"[")
            sent = 1
            while sent + len(block) <= cap:
                self.wfile.write(block)
                sent += len(block)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self._log(200, "%s: client went away after %d bytes" % (note, sent))
            return
        self._log(200, "%s: %d bytes" % (note, sent))

    def _stream(self, data, announced, note):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(announced))
        self.end_headers()
        throttle = self.server.throttle
        chunk = CHUNK_BYTES if throttle <= 0 else max(1, min(CHUNK_BYTES, throttle // 10))
        start = time.monotonic()
        sent = 0
        try:
            while sent < len(data):
                piece = data[sent:sent + chunk]
                self.wfile.write(piece)
                self.wfile.flush()
                sent += len(piece)
                if throttle > 0:
                    due = start + sent / throttle
                    delay = due - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True
            self._log(200, "client went away after %d bytes" % sent)
            return
        self._log(200, note)

    def _read_form(self):
        """The form fields, or None after an error answer. The body is never logged."""
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            self._send(411, "Length required\n")
            self.close_connection = True
            return None
        if length < 0 or length > MAX_FORM_BYTES:
            self._send(413, "Form too large\n")
            self.close_connection = True
            return None
        raw = self.rfile.read(length)
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = raw.decode("latin-1")
        self._raw_form = text   # for echo-form only; never logged
        return urllib.parse.parse_qs(text, keep_blank_values=True)

    def _discard_body(self):
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = 0
        if 0 < length <= MAX_FORM_BYTES:
            self.rfile.read(length)
        elif length:
            self.close_connection = True


class StandinServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, state, documents, throttle, fail_mode, fail_on, log_file):
        super().__init__(address, Handler)
        self.state = state
        self.documents = documents
        self.throttle = throttle
        self.fail_mode = fail_mode
        self.fail_on = fail_on
        self.log_file = log_file
        self.log_lock = threading.Lock()

    @staticmethod
    def query_kind(path):
        return "satcat" if path == SATCAT_PATH else "gp"

    def log_line(self, text):
        if self.log_file is None:
            return
        stamp = time.strftime("%Y-%m-%d %H:%M:%S")
        with self.log_lock:
            self.log_file.write("%s %s\n" % (stamp, text))
            self.log_file.flush()

    def handle_error(self, request, client_address):
        # A client that drops its TLS connection is not worth a traceback.
        exc = sys.exc_info()[1]
        if isinstance(exc, (ssl.SSLError, ConnectionError, TimeoutError)):
            self.log_line("%s connection error: %s" % (client_address[0], exc.__class__.__name__))
            return
        super().handle_error(request, client_address)


def load_credentials(args):
    if args.credentials:
        with open(args.credentials, encoding="utf-8") as f:
            data = json.load(f)
        if not isinstance(data, dict) or not isinstance(data.get("email"), str) \
                or not isinstance(data.get("password"), str):
            raise ValueError("credentials file must be a JSON object with the string "
                             "members \"email\" and \"password\"")
        return data["email"], data["password"]
    if args.email is None or args.password is None:
        raise ValueError("give --credentials FILE, or both --email and --password")
    return args.email, args.password


def parse_args(argv):
    p = argparse.ArgumentParser(description="HTTPS stand-in of the orbital catalogue service "
                                            "(loopback only).")
    p.add_argument("--host", default="127.0.0.1",
                   help="loopback address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=0, help="port; 0 picks a free one (default)")
    p.add_argument("--cert", required=True, help="server certificate (PEM)")
    p.add_argument("--key", required=True, help="server private key (PEM)")
    p.add_argument("--credentials", help="JSON file with \"email\" and \"password\"")
    p.add_argument("--email", help="accepted identity")
    p.add_argument("--password", help="accepted password (prefer --credentials)")
    p.add_argument("--satcat", help="catalogue file served (.json or .json.gz)")
    p.add_argument("--gp", help="element-set file served (.json or .json.gz)")
    p.add_argument("--throttle", type=int, default=0,
                   help="bytes per second for query answers; 0 = as fast as possible")
    p.add_argument("--fail-mode", choices=FAIL_MODES, default="none",
                   help="simulate a failing answer: http500, garbage (an HTML page), "
                        "error-object (a JSON object), truncated (connection drops), "
                        "truncated-json (complete answer, JSON cut in half), rate-limit "
                        "(HTTP 500 saying the query rate limit was violated), empty-list "
                        "(HTTP 200, []), stall (headers and half the body, then silence on "
                        "an open connection), redirect (HTTP 302 to another site), echo-form "
                        "(login only: HTTP 401 whose text repeats the posted form), endless "
                        "(a JSON list without a length that never ends), oversized (the same, "
                        "announcing a length of 4 GiB), long-headers (login only: refused "
                        "behind 24 kB of headers), huge-header (login only: refused behind "
                        "one header line of 200 kB)")
    p.add_argument("--fail-on", choices=FAIL_TARGETS, default="both",
                   help="what the fail mode hits: both queries (default), satcat, gp, or "
                        "login (the login post; http500, rate-limit, redirect and echo-form only)")
    p.add_argument("--rate-per-minute", type=int, default=30,
                   help="a client must stay below this many requests a minute (default 30)")
    p.add_argument("--rate-per-hour", type=int, default=300,
                   help="a client must stay below this many requests an hour (default 300)")
    p.add_argument("--log", help="request log file (default standard error)")
    p.add_argument("--quiet", action="store_true", help="no request log")
    args = p.parse_args(argv)
    try:
        infos = socket.getaddrinfo(args.host, None)
    except socket.gaierror:
        p.error("unknown host %r" % args.host)
    if not all(ipaddress.ip_address(info[4][0]).is_loopback for info in infos):
        p.error("the stand-in listens on loopback addresses only")
    if args.rate_per_minute < 1 or args.rate_per_hour < 1:
        p.error("rate limits must be at least 1")
    if args.fail_on == "login" and args.fail_mode not in LOGIN_FAIL_MODES + ("none",):
        p.error("--fail-on login takes the fail modes %s" % ", ".join(LOGIN_FAIL_MODES))
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        email, password = load_credentials(args)
        documents = {SATCAT_PATH: Document(args.satcat), GP_PATH: Document(args.gp)}
    except (OSError, ValueError) as exc:
        print("standin_service: %s" % exc, file=sys.stderr)
        return 1

    state = ServiceState(email, password, args.rate_per_minute, args.rate_per_hour)
    if args.quiet:
        log_file = None
    elif args.log:
        log_file = open(args.log, "a", encoding="utf-8")
    else:
        log_file = sys.stderr

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    try:
        context.load_cert_chain(args.cert, args.key)
    except (OSError, ssl.SSLError) as exc:
        print("standin_service: cannot load certificate: %s" % exc, file=sys.stderr)
        return 1

    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    StandinServer.address_family = family
    server = StandinServer((args.host, args.port), state, documents, args.throttle,
                           args.fail_mode, args.fail_on, log_file)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    server.log_line("listening on https://%s:%d" % (args.host, server.server_address[1]))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
