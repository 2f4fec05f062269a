import socket
import socketserver
import struct

PUBLIC_ADDRESS = "198.51.100.1"
TYPE_A = 1
ANSWER, NO_SUCH_NAME = 0x8180, 0x8183


class NameServer(socketserver.UDPServer):
    """Gives every name the same public address, except those in `addresses` and under ".invalid"."""

    def __init__(self):
        super().__init__(("127.0.0.1", 53), None)
        self.addresses = {}
        self.lookups = []

    def finish_request(self, request, client):
        query, connection = request
        labels, end = [], 12
        while length := query[end]:
            labels.append(query[end + 1:end + 1 + length].decode("latin-1").lower())
            end += 1 + length
        name = ".".join(labels)
        self.lookups.append(name)

        address = self.addresses.get(name, None if name.endswith(".invalid") else PUBLIC_ADDRESS)
        record = b""
        if address and struct.unpack_from("!H", query, end + 1)[0] == TYPE_A:
            record = struct.pack("!HHHIH", 0xC00C, TYPE_A, 1, 0, 4) + socket.inet_aton(address)
        header = struct.pack("!5H", ANSWER if address else NO_SUCH_NAME, 1, bool(record), 0, 0)
        connection.sendto(query[:2] + header + query[12:end + 5] + record, client)
