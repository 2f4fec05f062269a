"""Two computers of one user: one shares its models, the other pairs with it and has it answer."""

import asyncio
import base64
import contextlib
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time

import pytest

from harness import wait_until
from harness.computer import OtherComputer
from test_assistant import ask, install_test_model, open_settings_screen

PAGE = "https://zoo.example/stripes"
MARKER = "zebra-4711"
BODY = f"<h1>Stripes</h1><p>The {MARKER} is the only zebra of the park. It eats hay at noon and sleeps standing.</p>"
QUESTION_MARKER = "okapi-2231"
NAME = socket.gethostname()
SHARING = "Sharing on port 4851 with 1 model."
SWITCH = "Use my computer’s model when reachable"


@pytest.fixture
def other(build_dir, browser, request):
    """Computer B. The test fails when it crashes, hangs on quitting or makes a library complain."""
    with tempfile.TemporaryDirectory(dir=os.environ["HARNWICK_SANDBOX"], ignore_cleanup_errors=True) as folder:
        results = build_dir / "test-results" / request.path.stem / re.sub(r"[^\w-]+", "_", request.node.name)[:110]
        computer = OtherComputer(build_dir / "bin/Harnwick", folder, results / "other")
        try:
            yield computer
        finally:
            computer.close()
        if complaints := computer.complaints():
            pytest.fail("\n".join(["Computer B:", *complaints[:20]]), pytrace=False)


def share(a):
    """Turns sharing on in A's settings and copies the pairing code."""
    open_settings_screen(a, "Computer Link")
    status = a.find("Sharing status")
    if wait_until(lambda: status.text if status.text not in ("", "Starting…") else None).startswith("Not sharing"):
        a.press("Share this computer’s models", "switch")
    a.wait_for_text(SHARING)
    a.press("Copy pairing code")
    return wait_until(lambda: a.clipboard if a.clipboard.startswith("veltrose://link#") else None)


def pair(b, code):
    open_settings_screen(b, "Computer Link")
    b.fill("Pairing code", code)
    b.press("Pair")


def decoded(code):
    text = code.removeprefix("veltrose://link#")
    return json.loads(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))


def encoded(pairing):
    return "veltrose://link#" + base64.urlsafe_b64encode(json.dumps(pairing).encode()).decode().rstrip("=")


def ask_about_the_page(b, question):
    b.fill("Ask about this page", question)
    b.press("Send")
    return b.find(re.compile("^Assistant: "), timeout=300)


def link_entries(b):
    open_settings_screen(b, "Privacy")
    b.press("Network log")
    b.find(re.compile("Computer Link request to your computer"))
    entries = b.find_all(re.compile(rf"^{re.escape(NAME)} \((127\.0\.0\.1|198\.51\.100\.1)\)"), "label")
    b.key("Escape")
    return entries


def keyring_accounts(computer):
    return {value for item in computer.keyring.items() for value in item.values()}


def test_two_computers_pair_and_one_answers_for_the_other_until_unlinked(browser, other, web, build_dir, keyring):
    a, b = browser, other.browser
    install_test_model(a, build_dir)
    web.page(PAGE, BODY, title="Stripes")
    b.seed({"hwkx.maxTokens": 64, "hwkx.appearance": "light"})
    # B's log then names the location of each request that it sends.
    b.environment["G_MESSAGES_DEBUG"] = "app.harnwick.ios"
    a.seed({"hwkx.appearance": "light"})
    # Another program has the port at first.
    blocker = socket.create_server(("0.0.0.0", 4851))
    a.start()
    open_settings_screen(a, "Computer Link")
    a.press("Share this computer’s models", "switch")
    a.wait_for_text("Port 4851 is in use.")
    blocker.close()
    a.press("Share this computer’s models", "switch")
    a.key("Escape")
    code = share(a)
    assert MARKER not in a.log and code not in a.log
    a.picture("host-light")
    # Its own code, or none, pairs A with nothing.
    a.press("Pair")
    a.wait_for_text("Paste the pairing code that the other computer shows")
    a.fill("Pairing code", code)
    a.press("Pair")
    a.wait_for_text("This is this computer’s own pairing code. Paste the code of the other computer.")
    assert not a.has(SWITCH) and "hwkx.computerLink.pairing" not in a.defaults()

    b.start(PAGE)
    web.wait_loaded(PAGE)
    pair(b, code)
    b.wait_for_text(f"Connected to {NAME}")
    b.find("SmolLM2 360M Instruct")
    # The key is in B's keyring only: no file of its profile holds it, nor does its log.
    key = decoded(code)["key"]
    for folder in (b.config_dir, b.data_dir, b.cache_dir):
        for path in folder.rglob("*"):
            assert not path.is_file() or key.encode() not in path.read_bytes(), path
    assert key not in b.log
    b.picture("pairing-light")
    b.key("Escape")

    b.choose("Main menu", "Ask AI")
    b.find("Assistant", "group").press("AI mode DEMO")
    b.press(SWITCH, "switch")
    b.find("AI mode YOUR COMPUTER")
    b.wait_for_text("Computer Link: SmolLM2 360M Instruct. Prompts travel encrypted to your own computer.")
    b.picture("popover-light")
    answer = ask_about_the_page(b, f"What does the {MARKER} eat? ({QUESTION_MARKER})")
    assert "Demo" not in answer.name
    b.find("AI mode YOUR COMPUTER")
    assert not any("smollm2" in line for line in open(f"/proc/{b.process.pid}/maps")), "B loads no model"
    # The question took a draft and its review, or a second draft, and is one entry.
    assert b.log.count("Generation started location=linkedMac") >= 2
    assert len(link_entries(b)) == 1

    # Both start again as they were, now dark.
    a.stop()
    b.stop()
    a.seed({"hwkx.appearance": "dark"})
    b.seed({"hwkx.appearance": "dark"})
    a.start()
    open_settings_screen(a, "Computer Link")
    a.wait_for_text(SHARING)
    a.picture("host-dark")
    b.start(PAGE)
    open_settings_screen(b, "Computer Link")
    b.wait_for_text(f"Connected to {NAME}")
    b.picture("pairing-dark")
    b.key("Escape")
    b.choose("Main menu", "Ask AI")
    b.find("AI mode YOUR COMPUTER")
    b.find("Assistant", "group").press("AI mode YOUR COMPUTER")
    b.find(SWITCH, "switch")
    b.picture("popover-dark")

    assert "computer-link-pairing-token" in keyring_accounts(other)
    open_settings_screen(b, "Computer Link")
    b.press("Unlink")
    b.wait_gone(f"Connected to {NAME}")
    assert "computer-link-pairing-token" not in keyring_accounts(other)
    assert "computer-link-host-token" in {value for item in keyring.items() for value in item.values()}
    b.key("Escape")
    b.wait_gone(SWITCH)
    b.find("AI mode DEMO")


class Relay:
    """Passes TCP connections on to a port and keeps every byte that went either way."""

    def __init__(self, target):
        self._target = target
        self._server = socket.create_server(("127.0.0.1", 0))
        self.port = self._server.getsockname()[1]
        self.connections = []
        self.closed = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            client, _ = self._server.accept()
            server = socket.create_connection(("127.0.0.1", self._target))
            sent, received = bytearray(), bytearray()
            self.connections.append((sent, received))
            threading.Thread(target=self._pipe, args=(client, server, sent, True), daemon=True).start()
            threading.Thread(target=self._pipe, args=(server, client, received), daemon=True).start()

    def _pipe(self, source, target, seen, is_client=False):
        try:
            while data := source.recv(65536):
                seen += data
                target.sendall(data)
        except OSError:
            pass
        finally:
            try:
                target.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            if is_client:
                self.closed += 1


def tls_records(data):
    """The content types of the TLS records that `data` is made of, whole; fails on any other byte."""
    types, position = [], 0
    while position < len(data):
        kind, version, length = data[position], data[position + 1:position + 3], int.from_bytes(data[position + 3:position + 5])
        assert kind in (20, 21, 22, 23) and version in (b"\x03\x01", b"\x03\x03") and length <= 16384 + 256, \
            f"not a TLS record at {position}: {bytes(data[position:position + 16])!r}"
        types.append(kind)
        position += 5 + length
    assert position == len(data), "a record cut short"
    return types


def s_client(key, identity, request, *, use_key=True, wait=True):
    """`openssl s_client` with the link's TLS, sending one request; what it printed once the host closed."""
    command = ["openssl", "s_client", "-connect", "127.0.0.1:4851", "-tls1_3", "-quiet",
               "-ciphersuites", "TLS_AES_128_GCM_SHA256"]
    if use_key:
        command += ["-psk", key.hex(), "-psk_identity", identity]
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    process.stdin.write(request)
    process.stdin.flush()
    if not wait:
        return process
    process.stdin.close()
    output = process.stdout.read()
    process.wait(60)
    return output


def shaken_hands(key, identity):
    """A client with the key that has finished its handshake and sends nothing, until the host closes."""
    process = subprocess.Popen(["openssl", "s_client", "-connect", "127.0.0.1:4851", "-tls1_3", "-brief", "-ign_eof",
                                "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-psk", key.hex(), "-psk_identity",
                                identity], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = b""
    while b"CONNECTION ESTABLISHED" not in seen:
        line = process.stdout.readline()
        assert line, f"the host refused a client with the key: {seen[-300:]!r}"
        seen += line
    return process


def generation(model, prompt):
    body = json.dumps({"v": 1, "model": model, "request": {
        "systemPrompt": "", "userPrompt": prompt, "webpageBlocks": [], "conversation": [], "maxTokens": 2048,
        "temperature": 0, "task": "chat", "toolCallRequired": False}}).encode()
    return b"POST /veltrose/v1/generate HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)


def plain_request(port):
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(b"GET /health HTTP/1.1\r\nHost: a\r\n\r\n")
        answer = b""
        try:
            while data := connection.recv(65536):
                answer += data
        except ConnectionResetError:
            pass
        return answer


def test_the_link_is_tls_end_to_end_and_the_host_refuses_every_client_without_the_key(browser, other, web, build_dir):
    a, b = browser, other.browser
    install_test_model(a, build_dir)
    web.page(PAGE, BODY, title="Stripes")
    a.seed({"hwkx.computerLink.serving": True})
    b.seed({"hwkx.computerLink.enabled": True})
    a.start()
    code = share(a)
    pairing = decoded(code)
    key, identity = base64.urlsafe_b64decode(pairing["key"] + "="), pairing["id"]
    relay = Relay(4851)

    b.start(PAGE)
    web.wait_loaded(PAGE)
    pair(b, encoded({**pairing, "addresses": ["127.0.0.1"], "port": relay.port}))
    b.wait_for_text(f"Connected to {NAME}")
    b.key("Escape")
    b.choose("Main menu", "Ask AI")
    b.find("AI mode YOUR COMPUTER")
    b.fill("Ask about this page", f"What does the {MARKER} eat? Then count from 1 to 900. ({QUESTION_MARKER})")
    b.press("Send")
    # While A answers B it takes no other generation: a model that it lacks tells busy (409) from free (404). The
    # first look waits for B's question, far longer than a probe's, lest it take A's turn.
    wait_until(lambda: any(len(sent) > 1200 for sent, _ in relay.connections), "B's question", timeout=60)
    busy = generation("no-such-model", "Hi")
    wait_until(lambda: b"409 Conflict" in s_client(key, identity, busy), "A to answer B", timeout=120)
    # Stop on B closes its connection, and A's generation, which had hundreds of tokens to go, ends with it.
    closed = relay.closed
    b.press("Stop")
    wait_until(lambda: relay.closed > closed, "B to close the connection")
    assert b"404 Not Found" in wait_until(lambda: (answer := s_client(key, identity, busy)) and b"409" not in answer
                                          and answer, "A to end its generation", timeout=5)
    b.wait_gone("Stop")

    # Probes and the question: each byte either way is part of a TLS record, and neither marker shows.
    assert len(relay.connections) >= 3
    for sent, received in relay.connections:
        assert tls_records(sent)[0] == 22 and tls_records(received)
        for marker in (MARKER, QUESTION_MARKER, "GET /", "text/event-stream"):
            assert marker.encode() not in sent + received

    # With the key: the host's own answers, one generation at a time, and only for its models.
    assert b'"id":"%s"' % identity.encode() in s_client(key, identity, b"GET /health HTTP/1.1\r\n\r\n")
    running = s_client(key, identity, generation("smollm2-360m-instruct-q4", "Count from 1 to 900."), wait=False)
    head = b""
    while b"event: token" not in head:
        head += running.stdout.readline()
    assert b"200 OK" in head and b"text/event-stream" in head
    assert b"409 Conflict" in s_client(key, identity, generation("smollm2-360m-instruct-q4", "Hi"))
    running.kill()
    running.wait()

    # Without it, nothing: not in the clear, not without a key, not with one bit changed.
    wrong = bytes([key[0] ^ 1]) + key[1:]
    for answer in (plain_request(4851), s_client(key, identity, b"GET /health HTTP/1.1\r\n\r\n", use_key=False),
                   s_client(wrong, identity, b"GET /health HTTP/1.1\r\n\r\n")):
        assert b"HTTP/1.1" not in answer and identity.encode() not in answer, answer[-300:]

    # A is still there for its user and for the key.
    a.activate()
    a.press("Copy pairing code")
    a.wait_for_text("Pairing code copied for one minute")
    assert b"200 OK" in s_client(key, identity, b"GET /health HTTP/1.1\r\n\r\n")

    # A new code on A: B learns at its next look that it must pair again, and asks A nothing more.
    a.press("Make a new code…")
    a.press("Make a New Code")
    a.wait_for_text("A new pairing code was made")
    open_settings_screen(b.activate(), "Computer Link")
    wait_until(lambda: a.activate() and b.activate() and f"{NAME} has a new pairing code. Pair again." in b.texts(),
               "B to notice the new code", timeout=60)
    b.key("Escape")
    b.find("AI mode DEMO")


def test_clients_without_the_key_never_keep_the_users_computer_out(browser, build_dir):
    a = browser
    install_test_model(a, build_dir)
    a.seed({"hwkx.computerLink.serving": True})
    a.start()
    pairing = decoded(share(a))
    key, identity = base64.urlsafe_b64decode(pairing["key"] + "="), pairing["id"]
    health = b"GET /health HTTP/1.1\r\n\r\n"
    # More than the host takes at once, saying nothing or stalling in the handshake: the key still gets through.
    for opening in (b"", b"\x16\x03\x01\x02\x00"):
        idle = [socket.create_connection(("127.0.0.1", 4851)) for _ in range(10)]
        try:
            for each in idle:
                each.sendall(opening)
            assert b"200 OK" in s_client(key, identity, health), opening
        finally:
            for each in idle:
                each.close()

    # Nor do clients with the key that shake hands and then say nothing: they make room, and go as soon.
    silent = [shaken_hands(key, identity) for _ in range(10)]
    try:
        assert b"200 OK" in s_client(key, identity, health)
        for each in silent:
            each.wait(20)
    finally:
        for each in silent:
            each.kill()
            each.wait()

    # A request whose lines end in a line feed or a carriage return alone is answered at once, and the host still
    # serves.
    for head in (b"GET /health HTTP/1.1\nHost: a\n\n", b"GET /health HTTP/1.1\rHost: a\r\r"):
        started = time.monotonic()
        answer = s_client(key, identity, head)
        assert b"400 Bad Request" in answer and time.monotonic() - started < 10, (head, answer[-300:])
    assert b"200 OK" in s_client(key, identity, health)


HELLO_BEGUN = b"\x16\x03\x01\x02\x00"


class Flood:
    """Clients without the key that reconnect as soon as the host lets them go, `each` from every one of `addresses`:
    "partial" ones stall in a hello, "whole" ones send a whole hello without the key, and "mixed" ones say nothing,
    stall or send a whole hello in turn. "replayed" ones send `hello`, a first record of the paired computer, again byte
    for byte, and "replayed mixed" ones replay it, stall or trickle a hello a byte at a time in turn. "forged" ones send
    it with random bytes of their own, which its binder does not match, and "split" ones replay it in two records.
    They give up after `seconds`."""

    def __init__(self, kind, addresses, each, seconds=300, hello=b""):
        self.tries = 0
        self._hello = hello
        # Its handshake message in two records, as TLS allows.
        half = (len(hello) - 5) // 2
        self._split_hello = b"".join(hello[:3] + len(part).to_bytes(2) + part
                                     for part in (hello[5:5 + half], hello[5 + half:]))
        self._stopped = False
        self._deadline = time.monotonic() + seconds
        self._loop = asyncio.new_event_loop()
        clients = [(number, address) for number, address in enumerate(address for address in addresses
                                                                      for _ in range(each))]
        self._thread = threading.Thread(target=self._run, args=(kind, clients), daemon=True)
        self._thread.start()

    def _run(self, kind, clients):
        asyncio.set_event_loop(self._loop)
        self._loop.run_until_complete(self._every(kind, clients))
        self._loop.close()

    async def _every(self, kind, clients):
        self._clients = [asyncio.create_task(self._client(kind, number, address)) for number, address in clients]
        await asyncio.gather(*self._clients, return_exceptions=True)

    async def _client(self, kind, number, address):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
        host = "::1" if ":" in address else "127.0.0.1"
        opening = {"partial": 1, "whole": 2, "replayed": 3, "replayed mixed": (3, 1, 4)[number % 3], "forged": 5,
                   "split": 6}.get(kind, number % 3)
        while not self._stopped and time.monotonic() < self._deadline:
            self.tries += 1
            writer = None
            try:
                if opening == 2:
                    _, writer = await asyncio.wait_for(asyncio.open_connection(
                        host, 4851, ssl=context, local_addr=(address, 0)), 20)
                else:
                    reader, writer = await asyncio.open_connection(host, 4851, local_addr=(address, 0))
                    writer.write({0: b"", 1: HELLO_BEGUN, 3: self._hello, 4: HELLO_BEGUN[:1],
                                  5: self._hello[:11] + os.urandom(32) + self._hello[43:],
                                  6: self._split_hello}[opening])
                    if opening == 4:
                        await self._trickle(reader, writer)
                    else:
                        await asyncio.wait_for(reader.read(), 20)
            except (OSError, ssl.SSLError, asyncio.TimeoutError):
                pass
            finally:
                if writer:
                    writer.close()

    async def _trickle(self, reader, writer):
        """The rest of a hello, a byte each half second that the host keeps the connection, until it closes it."""
        sent = 1
        while True:
            try:
                if not await asyncio.wait_for(reader.read(65536), 0.5):
                    return
            except asyncio.TimeoutError:
                writer.write(HELLO_BEGUN[sent:sent + 1] or b"\0")
                sent += 1

    def stop(self):
        # A cancellation that comes as a wait ends can be lost: the flag ends the client at its next round.
        self._stopped = True
        self._loop.call_soon_threadsafe(lambda: [each.cancel() for each in self._clients])
        self._thread.join(60)
        assert not self._thread.is_alive(), "the flood did not end"


class BusyCores:
    """Puts the program on two cores that two busy loops share with it, until `stop`."""

    def __init__(self, browser, cores="0,1"):
        for process in browser.processes():
            subprocess.run(["taskset", "--all-tasks", "--pid", "--cpu-list", cores, str(process)], check=True,
                           capture_output=True)
        self._loops = [subprocess.Popen(["taskset", "--cpu-list", cores, "timeout", "900", "python3", "-c",
                                         "while True: pass"]) for _ in cores.split(",")]

    def stop(self):
        for each in self._loops:
            each.kill()
            each.wait()


class SilentWithTheKey:
    """Clients with the key, from the paired computer's own address, that shake hands and say nothing until the host
    closes them, and then come again."""

    def __init__(self, key, identity, clients):
        self.handshakes = 0
        self._stop = threading.Event()
        self._threads = [threading.Thread(target=self._run, args=(key, identity), daemon=True)
                         for _ in range(clients)]
        for each in self._threads:
            each.start()

    def _run(self, key, identity):
        while not self._stop.is_set():
            with contextlib.suppress(AssertionError):
                process = shaken_hands(key, identity)
                self.handshakes += 1
                while process.poll() is None and not self._stop.wait(0.05):
                    pass
                process.kill()
                process.wait()

    def stop(self):
        self._stop.set()
        for each in self._threads:
            each.join(30)


def health_within(key, identity, seconds):
    """How long the host took to answer /health to a client with the key, or None when it did not in time."""
    started = time.monotonic()
    try:
        answer = subprocess.run(["openssl", "s_client", "-connect", "127.0.0.1:4851", "-tls1_3", "-quiet",
                                 "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-psk", key.hex(), "-psk_identity",
                                 identity], input=b"GET /health HTTP/1.1\r\n\r\n", capture_output=True,
                                timeout=seconds).stdout
    except subprocess.TimeoutExpired:
        return None
    return time.monotonic() - started if b"200 OK" in answer else None


def first_record(key, identity):
    """The first TLS record that the paired computer sends, as someone on the network would capture it."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        client = subprocess.Popen(["openssl", "s_client", "-connect", f"127.0.0.1:{server.getsockname()[1]}",
                                   "-tls1_3", "-quiet", "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-psk", key.hex(),
                                   "-psk_identity", identity], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        connection, _ = server.accept()
        record = b""
        with connection:
            while len(record) < 5 or len(record) < 5 + int.from_bytes(record[3:5]):
                data = connection.recv(65536)
                assert data, "the client sent no whole record"
                record += data
        client.kill()
        client.wait()
    return record


def addresses(count):
    return [f"127.0.{number // 200}.{2 + number % 200}" for number in range(count)]


# Each: a name, the kind of its clients, their addresses, how many from each, and how many clients with the key, from
# the paired computer's own address, shake hands and then say nothing meanwhile.
FLOODS = [
    ("20 mixed from 1 address", "mixed", addresses(1), 20, 0),
    ("200 x 1 partial hellos from 200 addresses", "partial", addresses(200), 1, 0),
    ("200 x 2 partial hellos from 200 addresses", "partial", addresses(200), 2, 0),
    ("50 x 4 partial hellos from 50 addresses", "partial", addresses(50), 4, 0),
    ("400 partial hellos from 1 address", "partial", addresses(1), 400, 0),
    ("400 partial hellos from 4 addresses", "partial", addresses(4), 100, 0),
    ("200 x 1 whole hellos from 200 addresses", "whole", addresses(200), 1, 0),
    ("200 whole hellos from 1 address", "whole", addresses(1), 200, 0),
    ("200 whole hellos from 4 addresses", "whole", addresses(4), 50, 0),
    ("200 mixed from ::1 and 4 addresses", "mixed", ["::1", *addresses(4)], 40, 0),
    ("500 mixed from 4 addresses", "mixed", addresses(4), 125, 0),
    ("100 mixed from 100 addresses, 3 silent with the key", "mixed", addresses(100), 1, 3),
]


# A hello that the paired computer sent, captured and sent again, matches the key but can never end the handshake.
REPLAYS = [
    ("20 replayed hellos from 20 addresses", "replayed", addresses(20), 1, 0),
    ("100 x 2 replayed hellos from 100 addresses", "replayed", addresses(100), 2, 0),
    ("100 x 2 replayed, partial and trickled hellos from 100 addresses", "replayed mixed", addresses(100), 2, 0),
    ("100 replayed, partial and trickled hellos from 100 addresses, 3 silent with the key", "replayed mixed",
     addresses(100), 1, 3),
    # Anyone who has seen the key's identity can offer it, with a binder that matches nothing.
    ("100 x 2 forged hellos with the key's identity from 100 addresses", "forged", addresses(100), 2, 0),
    ("100 x 2 replayed hellos in two records from 100 addresses", "split", addresses(100), 2, 0),
]


@pytest.mark.parametrize("busy", [False, True], ids=["free cores", "two busy cores"])
def test_no_flood_of_clients_without_the_key_keeps_the_paired_computer_out(browser, build_dir, busy):
    paired_computer_through_floods(browser, build_dir, busy, FLOODS, least=8)


@pytest.mark.parametrize("busy", [False, True], ids=["free cores", "two busy cores"])
def test_no_replay_of_the_paired_computers_hello_keeps_it_out(browser, build_dir, busy):
    paired_computer_through_floods(browser, build_dir, busy, REPLAYS, least=9)


def paired_computer_through_floods(a, build_dir, busy, floods, least):
    """Has the paired computer ask for /health 10 times during each flood, and fails where fewer than `least` of them
    are answered within 15 s. Writes the figures down."""
    install_test_model(a, build_dir)
    a.seed({"hwkx.computerLink.serving": True})
    a.start()
    pairing = decoded(share(a))
    key, identity = base64.urlsafe_b64decode(pairing["key"] + "="), pairing["id"]
    hello = first_record(key, identity)
    cores = BusyCores(a) if busy else None
    failures = []
    try:
        for name, kind, sources, each, silent in floods:
            clients = len(sources) * each
            flood = Flood(kind, sources, each, hello=hello)
            keyed = SilentWithTheKey(key, identity, silent)
            try:
                wait_until(lambda: flood.tries > 2 * clients and keyed.handshakes >= silent, "the flood to reconnect",
                           timeout=120)
                answers = [health_within(key, identity, 15) for _ in range(10)]
            finally:
                flood.stop()
                keyed.stop()
            times = sorted(round(each, 2) for each in answers if each is not None)
            figures = (f"{'two busy cores' if busy else 'free cores'}, {name}, {flood.tries} tries: "
                       f"{len(times)} of 10 answered within 15 s, {times}")
            (build_dir / "test-results" / "computer-link-flood.txt").open("a").write(figures + "\n")
            if len(times) < least:
                failures.append(figures)
    finally:
        if cores:
            cores.stop()
    assert not failures, "\n".join(failures)


def connections_to(port):
    """The local ends of this machine's established TCP connections to `port`."""
    with open("/proc/net/tcp") as table:
        rows = [line.split() for line in table.readlines()[1:]]
    return [row[1] for row in rows if row[2].endswith(f":{port:04X}") and row[3] == "01"]


def test_a_private_question_leaves_no_trace_and_without_the_other_computer_this_one_answers_itself(
        browser, other, web, build_dir):
    a, b = browser, other.browser
    for computer in (a, b):
        install_test_model(computer, build_dir)
    web.page(PAGE, BODY, title="Stripes")
    a.seed({"hwkx.computerLink.serving": True})
    b.seed({"hwkx.maxTokens": 64, "hwkx.computerLink.enabled": True})
    a.start()
    code = share(a)
    b.start()
    # Without its keyring B cannot keep the key, says so, and keeps nothing.
    other.keyring.stop()
    pair(b, code)
    b.wait_for_text("The keyring is locked or missing, so the secret could not be")
    assert "hwkx.computerLink.pairing" not in b.defaults()
    other.keyring.start()
    b.press("Pair")
    b.wait_for_text(f"Connected to {NAME}")
    b.key("Escape")

    # A private tab's question goes to A as well, and the log keeps nothing of it.
    b.key("ctrl+shift+n")
    ask(b, PAGE)
    web.wait_loaded(PAGE)
    ask(b, f"What does the {MARKER} eat?")
    b.find(re.compile("^Assistant: "), timeout=300)
    b.find("AI mode YOUR COMPUTER")
    open_settings_screen(b, "Privacy")
    b.press("Network log")
    b.find(re.compile("^Protection list update · "), "label")
    assert not b.has(re.compile("Computer Link request"))
    b.key("Escape")

    # A stalls, B asks, and A quits once B's question is on its way, before any token: this computer answers
    # instead, once.
    b.key("ctrl+t")
    ask(b, PAGE)
    web.wait_loaded(PAGE, count=2)
    answers = len(b.find_all(re.compile("^Assistant: ")))
    connected = set(connections_to(4851))
    os.kill(a.process.pid, signal.SIGSTOP)
    ask(b, f"What does the {MARKER} eat at noon?")
    wait_until(lambda: set(connections_to(4851)) - connected, "B's question to reach A")
    a.kill()
    wait_until(lambda: len(b.find_all(re.compile("^Assistant: "))) > answers and not b.has("Stop"), "the answer",
               timeout=300)
    assert len(b.find_all(re.compile("^Assistant: "))) == answers + 1

    # B looks for A again at once, finds it gone, and routes on without asking it.
    open_settings_screen(b, "Computer Link")
    b.wait_for_text(f"{NAME} is not reachable")
    b.key("Escape")
    # The pairing stays, and with it the switch; why this computer answered stays as well.
    b.press("AI mode LOCAL")
    b.find(SWITCH, "switch")
    b.wait_for_text("Your computer did not answer — SmolLM2 360M Instruct answered on this device instead.")
