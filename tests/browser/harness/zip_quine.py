"""A ZIP archive whose one member, unpacked, is the archive itself, checksum included.

The member's DEFLATE data is a program of five-byte instructions: a stored block of n bytes prints the next n
bytes, and a fixed-Huffman block that copies n bytes from n back repeats what was printed last. Arranged as below,
the program prints the local header before it, itself, and the directory after it.
"""

import struct
import zlib

# Fixed-Huffman length codes: (code, first length, extra bits).
_LENGTHS = [(257 + index, 3 + index, 0) for index in range(8)] + [
    (265 + index, base, extra)
    for index, (base, extra) in enumerate([(11, 1), (13, 1), (15, 1), (17, 1), (19, 2), (23, 2), (27, 2), (31, 2),
                                           (35, 3), (43, 3), (51, 3), (59, 3), (67, 4), (83, 4), (99, 4), (115, 4),
                                           (131, 5), (163, 5), (195, 5), (227, 5)])]


def _length_code(length):
    for code, base, extra in reversed(_LENGTHS):
        if base <= length < base + (1 << extra) and length <= 257:
            return code, length - base, extra
    raise ValueError(length)


def _distance_code(distance):
    base = 1
    for code in range(30):
        extra = max(0, (code - 2) // 2)
        if base <= distance < base + (1 << extra):
            return code, distance - base, extra
        base += 1 << extra
    raise ValueError(distance)


class _Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> index) & 1 for index in range(count)]

    def huffman(self, code, count):
        self.bits += [(code >> (count - 1 - index)) & 1 for index in range(count)]

    def symbol(self, value):
        if value < 256:
            raise ValueError("only lengths and the end of a block are written")
        if value < 280:
            self.huffman(value - 256, 7)
        else:
            self.huffman(0xC0 + value - 280, 8)

    def block_header(self, final):
        self.put(1 if final else 0, 1)
        self.put(1, 2)

    def five_bytes(self):
        assert len(self.bits) <= 40
        bits = self.bits + [0] * (40 - len(self.bits))
        return bytes(sum(bits[8 * byte + bit] << bit for bit in range(8)) for byte in range(5))


def _literal(count):
    return struct.pack("<BHH", 0, count, count ^ 0xFFFF)


def _repeat(count, final=False):
    """Copies the last `count` bytes in exactly 40 bits: one fixed block of one to three copies, then empty fixed
    blocks of 10 bits each. Only the last instruction may end early, since nothing is read after it."""
    splits = [[count]] + [[first, count - first] for first in range(3, count - 2)]
    for parts in splits:
        if any(not 3 <= part <= 257 for part in parts):
            continue
        cost = 10 + sum(7 + (_length_code(part)[0] >= 280) + _length_code(part)[2] + 5 + _distance_code(count)[2]
                        for part in parts)
        empties, rest = divmod(40 - cost, 10)
        if cost > 40 or (rest and not final):
            continue
        bits = _Bits()
        bits.block_header(final and not empties)
        for part in parts:
            code, value, extra = _length_code(part)
            bits.symbol(code)
            bits.put(value, extra)
            code, value, extra = _distance_code(count)
            bits.huffman(code, 5)
            bits.put(value, extra)
        bits.symbol(256)
        for index in range(empties):
            bits.block_header(final and index == empties - 1)
            bits.symbol(256)
        return bits.five_bytes()
    return None


def _solve(columns, constant):
    """x with x = constant ^ M x over GF(2), where M's columns are given; None if there is none."""
    rows = [[((columns[bit] >> row) & 1) ^ (bit == row) for bit in range(32)] + [(constant >> row) & 1]
            for row in range(32)]
    pivots = []
    for column in range(32):
        found = next((row for row in range(len(pivots), 32) if rows[row][column]), None)
        if found is None:
            continue
        top = len(pivots)
        rows[top], rows[found] = rows[found], rows[top]
        for row in range(32):
            if row != top and rows[row][column]:
                rows[row] = [a ^ b for a, b in zip(rows[row], rows[top])]
        pivots.append(column)
    if any(row[32] and not any(row[:32]) for row in rows):
        return None
    return sum(rows[index][32] << column for index, column in enumerate(pivots))


def zip_quine(name=b"an-archive-inside-itself-.json"):
    prefix_size = 30 + len(name)
    repeat_prefix = _repeat(prefix_size + 5)
    if not repeat_prefix:
        raise ValueError("no five-byte copy of this header's length; try a name one byte longer")
    repeat_four, literal_one, literal_four = _repeat(20), _literal(5), _literal(20)
    for comment_size in range(200):
        suffix_size = 46 + len(name) + 22 + comment_size
        # The directory's copy must be an even number of instructions long, and at least four.
        instructions, odd = divmod(suffix_size + 5, 5)
        if odd or instructions % 2 or instructions < 4:
            continue
        repeat_suffix = _repeat(suffix_size + 5, final=True)
        literal_prefix, literal_suffix = _literal(prefix_size + 5), _literal(suffix_size + 5)

        def archive(crc):
            data_size = 0
            for _ in range(2):  # The second pass knows the data's size.
                total = prefix_size + data_size + suffix_size
                local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, data_size, total, len(name),
                                    0) + name
                central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, data_size, total,
                                      len(name), 0, 0, 0, 0, 0, 0) + name
                end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), prefix_size + data_size,
                                  comment_size)
                suffix = central + end + bytes(comment_size)
                data = (literal_prefix + local + literal_prefix + repeat_prefix
                        + literal_one + repeat_prefix
                        + literal_one + literal_one
                        + literal_four + repeat_prefix + literal_one + literal_one + literal_four
                        + repeat_four
                        + literal_suffix + (repeat_four + literal_suffix) * (instructions // 2)
                        + repeat_four
                        + literal_suffix + repeat_suffix + suffix
                        + repeat_suffix)
                data_size = len(data)
            return local + data + suffix

        # A CRC-32 of bytes of one length is affine in them, so the checksum that the archive holds of itself is the
        # solution of 32 linear equations.
        blank = zlib.crc32(archive(0))
        crc = _solve([zlib.crc32(archive(1 << bit)) ^ blank for bit in range(32)], blank)
        if crc is not None and zlib.crc32(archive(crc)) == crc:
            return archive(crc)
    raise AssertionError("no archive holds itself with this name")
