"""The harness's own reading and writing of the bus's wire format, against the messages that GDBus builds and reads.

Every test of the real program reads the window through that reader: a reply that it reads differently from GDBus
makes those tests measure something that the screen does not show.
"""

import pytest
from gi.repository import Gio, GLib

from harness import wire

ORDERS = {"little": Gio.DBusMessageByteOrder.LITTLE_ENDIAN, "big": Gio.DBusMessageByteOrder.BIG_ENDIAN}
# A value of 1, 2, 4 and 8 bytes before the value under test leaves it at each alignment.
PREFIXES = [("", ()), ("y", (1,)), ("q", (2,)), ("u", (3,)), ("t", (4,)), ("yq", (5, 6)), ("yu", (7, 8))]
FONT = {"family-name": "Cantarell", "weight": "400", "size": "18", "style": "normal", "language": "es-es",
        "fg-color": "46,52,54"}

# What the accessibility bus answers, and what the reader must carry besides.
VALUES = {
    "a{ss}": FONT,
    "a{sv}": {"s": GLib.Variant("s", "ferry"), "u": GLib.Variant("u", 7), "b": GLib.Variant("b", True),
              "d": GLib.Variant("d", 1.5), "x": GLib.Variant("x", -2**40), "as": GLib.Variant("as", ["a", "bc"]),
              "(ii)": GLib.Variant("(ii)", (-1, 2)), "a{sv}": GLib.Variant("a{sv}", {"y": GLib.Variant("y", 9)}),
              "g": GLib.Variant("g", "a{sv}"), "o": GLib.Variant("o", "/org/a11y/atspi/accessible/root")},
    "a{us}": {1: "one", 22: "twenty-two", 333: "three hundred"},
    "a{ts}": {1: "one", 2**40: "far"},
    "a{ya{ss}}": {1: {"a": "b"}, 2: {}, 3: FONT},
    "a(so)": [(":1.23", "/org/a11y/atspi/accessible/1"), (":1.4", "/org/a11y/atspi/accessible/22"),
              (":1.567", "/org/a11y/atspi/accessible/333")],
    "a(yt)": [(1, 2), (3, 2**60)],
    "a(sa{sv})": [("first", {"size": GLib.Variant("s", "18")}), ("second", {}), ("third", {"n": GLib.Variant("n", -3)})],
    "(so)": (":1.9", "/org/a11y/atspi/accessible/root"),
    "(iiii)": (-10, 20, 300, 4000),
    "(y(yt)y)": (1, (2, 3), 4),
    "aas": [["a"], [], ["bc", "def"]],
    "aau": [[1, 2], [], [3]],
    "aa{ss}": [{"a": "b"}, {}, FONT],
    "aat": [[1], [], [2**63]],
    "as": [],
    "a(ss)": [],
    "a{sv}@empty": {},
    "at": [],
    "ay": [0, 1, 255],
    "au": [1, 2, 3],
    "v": GLib.Variant("(sa{ss})", ("font", FONT)),
    "(ynqiuxtdb)": (255, -2, 65535, -4, 5, -2**50, 2**63 + 1, -0.25, False),
    "(sog)": ("Hólà", "/a/b", "a(so)"),
}


def reply(signature, values, order, serial=7):
    """A method's answer as GDBus puts it on the wire."""
    call = Gio.DBusMessage.new_method_call(":1.2", "/org/a11y/atspi/accessible/1", "org.a11y.atspi.Text", "Get")
    call.set_serial(serial)
    answer = call.new_method_reply()
    answer.set_serial(serial + 1)
    answer.set_byte_order(ORDERS[order])
    answer.set_body(GLib.Variant(f"({signature})", values))
    return answer.to_blob(Gio.DBusCapabilityFlags.NONE), answer.get_body().unpack()


@pytest.mark.parametrize("kind", VALUES)
@pytest.mark.parametrize("order", ORDERS)
def test_the_reader_reads_each_kind_of_reply_as_gdbus_does_at_every_alignment(kind, order):
    signature = kind.split("@")[0]
    value = VALUES[kind]
    for prefix, prefix_values in PREFIXES:
        # A value after it shows that the reader ended where the value ends, also an empty array's padding.
        whole = prefix + signature + "ys"
        blob, expected = reply(whole, (*prefix_values, value, 42, "after"), order)
        assert wire._length(blob[:16]) == len(blob)
        kind_read, serial, error, values = wire._parse(blob)
        assert (kind_read, serial, error) == (wire.METHOD_RETURN, 7, None)
        assert values == list(expected), f"{whole} in {order} endian"


@pytest.mark.parametrize("order", ORDERS)
def test_an_error_reply_gives_its_name_and_message(order):
    call = Gio.DBusMessage.new_method_call(":1.2", "/a", "org.a11y.atspi.Text", "Get")
    call.set_serial(41)
    error = call.new_method_error_literal("org.freedesktop.DBus.Error.UnknownObject", "No such object “/a”")
    error.set_serial(42)
    error.set_byte_order(ORDERS[order])
    kind, serial, name, values = wire._parse(error.to_blob(Gio.DBusCapabilityFlags.NONE))
    assert (kind, serial, name, values) == (wire.ERROR, 41, "org.freedesktop.DBus.Error.UnknownObject",
                                           ["No such object “/a”"])


@pytest.mark.parametrize("signature, arguments", [
    ("", ()),
    ("s", ("org.a11y.atspi.Text",)),
    ("u", (0,)),
    ("si", ("é", -5)),
    ("iis", (1, 2, "three")),
    ("sus", ("a", 2**32 - 1, "Hólà")),
])
def test_a_call_that_the_harness_writes_reads_in_gdbus_as_it_was_meant(signature, arguments):
    assert set(signature) <= wire.SIMPLE_ARGUMENTS
    blob = wire.method_call(513, ":1.40", "/org/a11y/atspi/accessible/7", "org.a11y.atspi.Component", "GetExtents",
                            signature, arguments)
    message = Gio.DBusMessage.new_from_blob(blob, Gio.DBusCapabilityFlags.NONE)
    assert (message.get_message_type(), message.get_serial(), message.get_destination(), message.get_path(),
            message.get_interface(), message.get_member(), message.get_signature()) == (
        Gio.DBusMessageType.METHOD_CALL, 513, ":1.40", "/org/a11y/atspi/accessible/7", "org.a11y.atspi.Component",
        "GetExtents", signature)
    body = message.get_body()
    assert (body.unpack() if body else ()) == arguments
