"""A small web of the test's own: any host, over HTTP and HTTPS, with a record of all that was asked of it."""

import contextlib
import dataclasses
import email.message
import fnmatch
import html
import http.server
import io
import json
import mimetypes
import re
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import traceback
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

from .certificates import FAULTS, server_context
from .names import NameServer
from .waiting import wait_until

REPORT_PATH = "/.report"
REPORT_SCRIPT = ("function report(name, value = true) {"
                 f" fetch('{REPORT_PATH}', {{method: 'POST', body: JSON.stringify([name, value])}}); }}")


@dataclasses.dataclass
class Request:
    method: str
    url: str
    headers: email.message.Message = dataclasses.field(repr=False)
    body: bytes = dataclasses.field(repr=False)
    # Whether the client hung up before it had the whole response.
    abandoned: bool = False

    host = property(lambda self: urlsplit(self.url).hostname)
    path = property(lambda self: urlsplit(self.url).path)
    query = property(lambda self: dict(parse_qsl(urlsplit(self.url).query, keep_blank_values=True)))
    json = property(lambda self: json.loads(self.body))

    def matches(self, pattern):
        """`*` stands for anything. Without a scheme a pattern means both, and without a query any query."""
        url = self.url if "?" in pattern else self.url.partition("?")[0]
        url = url if "://" in pattern else url.partition("://")[2]
        return fnmatch.fnmatchcase(url, re.sub(r"[?[]", r"[\g<0>]", pattern))


class CutChunk(bytes):
    """The last piece of a body, whose server hangs up before its chunk is whole."""


@dataclasses.dataclass
class Response:
    """The body is a text, bytes or a `Path`, all served with ranges; or an iterable of pieces, sent as they come.

    Pieces are chunked, unless the headers promise a Content-Length: then too few of them make a broken transfer.
    Pieces that raise hang up at once, after the last whole chunk, without the chunk that ends the body. A `CutChunk`
    piece hangs up within its chunk, which promises twice the bytes it holds.
    """

    body: object = b""
    status: int = 200
    type: str = "text/html; charset=utf-8"
    headers: dict = dataclasses.field(default_factory=dict)


class Web:
    def __init__(self):
        self.requests = []
        self.reports = []
        self.errors = []
        self._routes = []
        self._certificate_faults = {}
        self._gates = []
        self._names = NameServer()
        self._servers = []
        self._run(self._names)
        self.listen(80)
        self.listen(443, tls=True)

    # What is served

    def route(self, pattern, answer=None):
        """Answers with a `Response`, a body, or a function from a `Request` to either. Also a decorator.

        The route added last goes first. What no route matches is 404.
        """
        if answer is None:
            return lambda function: self.route(pattern, function)
        self._routes.insert(0, (pattern, answer))
        return answer

    def page(self, url, body="", title="Test page", script="", headers=None, slowness=0):
        """Serves a page whose scripts can call `report(name, value)`, and returns its address.

        A `slowness` in seconds holds each answer back, as a slow server's is.
        """
        answer = Response(
            f"<!doctype html><html lang=en><title>{html.escape(title)}</title><script>{REPORT_SCRIPT}</script>"
            f"<body>{body}<script>addEventListener('load', () => report('load ' + location.href));\n{script}</script>",
            headers=headers or {})
        self.route(url, (lambda request: time.sleep(slowness) or answer) if slowness else answer)
        return url

    def file(self, url, path, type=None, headers=None):
        type = type or mimetypes.guess_type(path)[0] or "application/octet-stream"
        self.route(url, Response(Path(path), type=type, headers=headers or {}))
        return url

    def json(self, url, value, status=200):
        self.route(url, Response(json.dumps(value), status, "application/json"))
        return url

    def redirect(self, url, target, status=302):
        self.route(url, Response(status=status, headers={"Location": target}))
        return url

    def gate(self):
        """An event for a route to `wait()` at, which stalls it until the test calls `set()` or ends."""
        self._gates.append(threading.Event())
        return self._gates[-1]

    # The network

    def listen(self, port, tls=False):
        """Serves the routes on one more port; their patterns name it, as in "http://127.0.0.1:11434/api/*"."""
        self._run(_Server(self, port, tls))

    def bad_certificate(self, host, fault="self-signed"):
        assert fault in FAULTS
        self._certificate_faults[host] = fault

    def without_https(self, host):
        """Makes the host break off every TLS handshake."""
        self._certificate_faults[host] = "refused"

    def resolve(self, host, address):
        """Gives a host another IPv4 address, such as a private one, or with None no address at all."""
        self._names.addresses[host] = address

    @contextlib.contextmanager
    def offline(self):
        routes = ["default dev lo", "local 0.0.0.0/0 dev lo table local", "local 198.51.100.1 dev lo table local"]
        for route in routes:
            subprocess.run(["ip", "route", "delete", *route.split()], check=True)
        try:
            yield
        finally:
            for route in reversed(routes):
                subprocess.run(["ip", "route", "add", *route.split()], check=True)

    # What the servers saw

    @property
    def lookups(self):
        return self._names.lookups

    def seen(self, pattern="*"):
        return [request for request in self.requests if request.matches(pattern)]

    def wait_for(self, pattern, count=1, **options):
        """Waits for the `count`th request that matches, and returns it."""
        __tracebackhide__ = True
        return wait_until(lambda: self.seen(pattern)[count - 1:], f"request {count} for {pattern}", **options)[0]

    def reported(self, name, count=1, **options):
        """Waits until pages have called `report(name, value)` `count` times, and returns that value."""
        __tracebackhide__ = True
        return wait_until(lambda: [value for each, value in self.reports if each == name][count - 1:],
                          lambda: f"report {count} of {name!r}. Reported: {self.reports}", **options)[0]

    def wait_loaded(self, url, count=1, **options):
        """Waits until a `page` has loaded at exactly this address."""
        __tracebackhide__ = True
        self.reported(f"load {url}", count, **options)

    def close(self):
        for gate in self._gates:
            gate.set()
        for server in self._servers:
            server.shutdown()
            server.server_close()

    def _run(self, server):
        self._servers.append(server)
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()

    def _answer(self, request):
        if request.path == REPORT_PATH:
            self.reports.append(tuple(request.json))
            return Response(status=204)
        self.requests.append(request)
        answer = next((answer for pattern, answer in self._routes if request.matches(pattern)),
                      Response("Not found", 404))
        answer = answer(request) if callable(answer) else answer
        return answer if isinstance(answer, Response) else Response(answer)


class _Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 128

    def __init__(self, web, port, tls):
        super().__init__(("0.0.0.0", port), _Handler)
        self.web = web
        self.scheme = "https" if tls else "http"
        self._contexts = {}

    def finish_request(self, connection, client):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, True)
        if self.scheme == "https":
            # A client that asks for an address names no host, and gets the certificate for that address.
            context = self._context(connection.getsockname()[0])
            context.sni_callback = self._choose_certificate
            connection = context.wrap_socket(connection, server_side=True)
        with connection:
            super().finish_request(connection, client)

    def handle_error(self, connection, client):
        # Clients hang up and refuse certificates as they please; anything else is a fault in a route.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            self.web.errors.append(traceback.format_exc())

    def _context(self, host):
        key = host, self.web._certificate_faults.get(host)
        if key not in self._contexts:
            self._contexts[key] = server_context(*key)
        return self._contexts[key]

    def _choose_certificate(self, connection, host, _):
        if self.web._certificate_faults.get(host) == "refused":
            return ssl.ALERT_DESCRIPTION_HANDSHAKE_FAILURE
        if host:
            connection.context = self._context(host)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def respond(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length)
        if len(body) < length:
            # A page that is left as it reports hangs up before its body is sent.
            raise ConnectionResetError("the client hung up within the body of its request")
        request = Request(self.command, f"{self.server.scheme}://{self.headers['Host']}{self.path}", self.headers, body)
        response = self.server.web._answer(request)
        try:
            if isinstance(response.body, Path):
                with response.body.open("rb") as file:
                    self._send_file(response, file)
            elif isinstance(response.body, (str, bytes)):
                self._send_file(response, io.BytesIO(_bytes(response.body)))
            else:
                self._send_pieces(response)
        except (ConnectionError, ssl.SSLError):
            request.abandoned = True
            raise

    do_GET = do_HEAD = do_POST = do_PUT = do_PATCH = do_DELETE = do_OPTIONS = respond

    def log_message(self, *_):
        pass

    def _send_head(self, status, response, headers):
        self.send_response(status)
        defaults = {"Content-Type": response.type, "Cache-Control": "no-cache", **headers}
        for name, values in {**defaults, **response.headers}.items():
            for value in values if isinstance(values, list) else [values]:
                self.send_header(name, str(value))
        self.end_headers()
        return self.command != "HEAD"

    def _send_file(self, response, file):
        size = file.seek(0, io.SEEK_END)
        start, end, status, headers = 0, size, response.status, {"Accept-Ranges": "bytes"}
        wanted = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if wanted and status == 200 and response.headers.get("Accept-Ranges") != "none":
            start, end = int(wanted[1]), min(size, int(wanted[2] or size) + 1)
            status, headers["Content-Range"] = 206, f"bytes {start}-{end - 1}/{size}"
            if start >= end:
                start, end, status, headers["Content-Range"] = 0, 0, 416, f"bytes */{size}"
        if self._send_head(status, response, {**headers, "Content-Length": end - start}):
            file.seek(start)
            while piece := file.read(min(1 << 18, end - file.tell())):
                self.wfile.write(piece)

    def _send_pieces(self, response):
        self.close_connection = True
        chunked = "Content-Length" not in response.headers
        headers = {"Connection": "close", **({"Transfer-Encoding": "chunked"} if chunked else {})}
        if self._send_head(response.status, response, headers):
            for piece in filter(None, map(_bytes, response.body)):
                if chunked and isinstance(piece, CutChunk):
                    self.wfile.write(b"%x\r\n%s" % (2 * len(piece), piece))
                    return
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")


def _bytes(piece):
    return piece.encode() if isinstance(piece, str) else piece
