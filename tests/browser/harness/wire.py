"""Method calls on a message bus over a socket of our own, in the bus's own wire format.

GDBus hands every call to a thread of its own and every answer back through a main loop, which costs the test about
ninety microseconds a call: a look through a window's controls makes a thousand. Here a batch of calls goes out in one
write and their answers are read as they come, at a fraction of that.
"""

import functools
import os
import socket
import struct

LITTLE = ord("l")
METHOD_CALL, METHOD_RETURN, ERROR = 1, 2, 3
PATH, INTERFACE, MEMBER, ERROR_NAME, REPLY_SERIAL, DESTINATION, SIGNATURE = 1, 2, 3, 4, 5, 6, 8
ALIGNMENTS = {"y": 1, "g": 1, "v": 1, "n": 2, "q": 2, "b": 4, "i": 4, "u": 4, "h": 4, "s": 4, "o": 4, "a": 4,
              "x": 8, "t": 8, "d": 8, "(": 8, "{": 8}
FIXED = {"y": "B", "n": "h", "q": "H", "b": "I", "i": "i", "u": "I", "h": "I", "x": "q", "t": "Q", "d": "d"}
# What a call's arguments may be made of here; any other call goes through GDBus.
SIMPLE_ARGUMENTS = set("siu")


class WireError(Exception):
    """The bus refused a call or closed the connection. The text is the error's name and message."""


def _pad(buffer, alignment):
    buffer.extend(bytes(-len(buffer) % alignment))


def _put_string(buffer, text):
    data = text.encode()
    _pad(buffer, 4)
    buffer += struct.pack("<I", len(data))
    buffer += data
    buffer.append(0)


def _put_signature(buffer, signature):
    data = signature.encode()
    buffer.append(len(data))
    buffer += data
    buffer.append(0)


def method_call(serial, destination, path, interface, member, signature="", arguments=()):
    message = _method_call(destination, path, interface, member, signature, tuple(arguments))
    return message[:8] + struct.pack("<I", serial) + message[12:]


# A look through a window's controls asks the same few things of each, and again at its next look.
@functools.lru_cache(maxsize=16384)
def _method_call(destination, path, interface, member, signature, arguments):
    body = bytearray()
    for code, value in zip(signature, arguments):
        if code == "s":
            _put_string(body, value)
        else:
            _pad(body, 4)
            body += struct.pack("<i" if code == "i" else "<I", value)
    fields = bytearray()

    def field(code, kind, value):
        _pad(fields, 8)
        fields.append(code)
        _put_signature(fields, kind)
        if kind == "g":
            _put_signature(fields, value)
        else:
            _put_string(fields, value)

    field(PATH, "o", path)
    if interface:
        field(INTERFACE, "s", interface)
    field(MEMBER, "s", member)
    field(DESTINATION, "s", destination)
    if signature:
        field(SIGNATURE, "g", signature)
    message = bytearray(struct.pack("<BBBBIII", LITTLE, METHOD_CALL, 0, 1, len(body), 0, len(fields)))
    message += fields
    _pad(message, 8)
    message += body
    return bytes(message)


def _complete_type(signature, start):
    """Where the single complete type that begins at `start` ends."""
    code = signature[start]
    if code == "a":
        return _complete_type(signature, start + 1)
    if code in "({":
        depth, at = 0, start
        while True:
            if signature[at] in "({":
                depth += 1
            elif signature[at] in ")}":
                depth -= 1
                if depth == 0:
                    return at + 1
            at += 1
    return start + 1


class _Reader:
    """Reads values of a message whose offsets count from the message's start, which alignment is relative to."""

    def __init__(self, data, order):
        self.data, self.order = data, order

    def values(self, signature, at):
        values, index = [], 0
        while index < len(signature):
            end = _complete_type(signature, index)
            value, at = self.value(signature[index:end], at)
            values.append(value)
            index = end
        return values, at

    def value(self, kind, at):
        code = kind[0]
        at += -at % ALIGNMENTS[code]
        if code in FIXED:
            fixed = FIXED[code]
            value = struct.unpack_from(self.order + fixed, self.data, at)[0]
            return (bool(value) if code == "b" else value), at + struct.calcsize(fixed)
        if code in "so":
            length = struct.unpack_from(self.order + "I", self.data, at)[0]
            return self.data[at + 4:at + 4 + length].decode(errors="replace"), at + 5 + length
        if code == "g":
            length = self.data[at]
            return self.data[at + 1:at + 1 + length].decode(), at + 2 + length
        if code == "v":
            inner, at = self.value("g", at)
            return self.value(inner, at)
        if code in "({":
            # A dictionary's entry is a struct of two, and aligns as one: each entry, not only the first.
            values, at = self.values(kind[1:-1], at)
            return tuple(values), at
        if code == "a":
            length = struct.unpack_from(self.order + "I", self.data, at)[0]
            element = kind[1:]
            at += 4
            # The padding to the first element is there also when there is none, and the length does not count it.
            at += -at % ALIGNMENTS[element[0]]
            end, items = at + length, []
            while at < end:
                item, at = self.value(element, at)
                items.append(item)
            return (dict(items) if element[0] == "{" else items), at
        raise WireError(f"A value of the kind {kind!r} can't be read")


def _parse(data):
    """The kind, the serial that it answers, the error's name and the values of a whole message."""
    order = "<" if data[0] == LITTLE else ">"
    kind = data[1]
    body_length, _, fields_length = struct.unpack_from(order + "III", data, 4)
    reader = _Reader(data, order)
    at, end = 16, 16 + fields_length
    fields = {}
    while at < end:
        at += -at % 8
        code = data[at]
        fields[code], at = reader.value("v", at + 1)
    at = end + (-end % 8)
    values, _ = reader.values(fields.get(SIGNATURE, ""), at)
    return kind, fields.get(REPLY_SERIAL), fields.get(ERROR_NAME), values


def _length(data):
    """The length of the whole message that `data` begins with, once its fixed header is there."""
    order = "<" if data[0] == LITTLE else ">"
    body_length, _, fields_length = struct.unpack_from(order + "III", data, 4)
    return 16 + fields_length + (-fields_length % 8) + body_length


class Connection:
    """One connection to a bus at a `unix:path=` or `unix:abstract=` address, for one thread."""

    def __init__(self, address, timeout):
        parts = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))
        target = parts["path"] if "path" in parts else "\0" + parts["abstract"]
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.settimeout(timeout)
        self._socket.connect(target)
        self._socket.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        self._buffer = bytearray()
        if not self._line().startswith(b"OK "):
            raise WireError("The bus refused the connection")
        self._socket.sendall(b"BEGIN\r\n")
        self._serial = 0
        hello = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", "", ())
        if isinstance(answer := self.call_each([hello], most_pending=1)[0], WireError):
            raise answer

    @staticmethod
    def can_carry(address, signature):
        return address.startswith("unix:") and set(signature or "") <= SIMPLE_ARGUMENTS

    def close(self):
        self._socket.close()

    def call_each(self, calls, most_pending):
        """Each call is `(destination, path, interface, member, signature, arguments)`. Returns for each the values of
        its answer, or a WireError."""
        results, waiting, sent = [None] * len(calls), {}, 0
        while sent < len(calls) or waiting:
            # Each write wakes the bus and the program: calls go out half a window at a time.
            if sent < len(calls) and len(waiting) <= most_pending // 2:
                batch = bytearray()
                while sent < len(calls) and len(waiting) < most_pending:
                    self._serial += 1
                    batch += method_call(self._serial, *calls[sent])
                    waiting[self._serial] = sent
                    sent += 1
                self._socket.sendall(batch)
            for message in self._messages():
                kind, serial, error, values = _parse(message)
                if serial in waiting and kind in (METHOD_RETURN, ERROR):
                    index = waiting.pop(serial)
                    results[index] = WireError(f"{error}: {values[0] if values else ''}") if kind == ERROR else values
        return results

    def _receive(self):
        try:
            data = self._socket.recv(1 << 20)
        except socket.timeout:
            raise WireError("The bus did not answer in time") from None
        if not data:
            raise WireError("The bus closed the connection")
        self._buffer += data

    def _line(self):
        while b"\r\n" not in self._buffer:
            self._receive()
        line, _, rest = bytes(self._buffer).partition(b"\r\n")
        self._buffer = bytearray(rest)
        return line

    def _messages(self):
        """The whole messages that have come, at least one."""
        while len(self._buffer) < 16 or len(self._buffer) < _length(self._buffer):
            self._receive()
        messages, at, data = [], 0, bytes(self._buffer)
        while len(data) - at >= 16 and len(data) - at >= (length := _length(data[at:at + 16])):
            messages.append(data[at:at + length])
            at += length
        del self._buffer[:at]
        return messages
