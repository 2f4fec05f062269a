"""The keyboard, pointer, clipboard and pixels of the test desktop."""

import ctypes
import functools
import struct
import subprocess
import time
import zlib
from pathlib import Path
from typing import NamedTuple

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402


class Rectangle(NamedTuple):
    x: int
    y: int
    width: int
    height: int

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


def output(*command):
    return subprocess.run(list(map(str, command)), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True)


def press(*arguments):
    """Runs xdotool for keys that it presses and lets go, while the display repeats no key. The display repeats a key
    that is held longer than its repeat delay, and on a busy machine a release can reach it that late: one press would
    come as several."""
    _repeat_keys(False)
    try:
        xdotool(*arguments)
    finally:
        _repeat_keys(True)


def keyboard_window():
    """The title of the window that has the keyboard: keys pressed now go to it."""
    return output("xdotool", "getwindowfocus", "getwindowname").strip()


class _Attributes(ctypes.Structure):
    """Xlib's XWindowAttributes."""
    _fields_ = [(name, ctypes.c_int) for name in ("x", "y", "width", "height", "border_width", "depth")] + [
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong)] + [
        (name, ctypes.c_int) for name in ("class_", "bit_gravity", "win_gravity", "backing_store")] + [
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int)] + [
        (name, ctypes.c_long) for name in ("all_event_masks", "your_event_mask", "do_not_propagate_mask")] + [
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def _viewable_windows():
    """The display's top windows that are on the screen, the topmost first, each with where it lies. They are asked of
    the display that is kept open: a program started for each window costs many times more, and every click asks."""
    xlib, display, root, _, _ = _display()
    window = ctypes.c_ulong
    children, count = ctypes.POINTER(window)(), ctypes.c_uint()
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, window, ctypes.POINTER(window), ctypes.POINTER(window),
                                ctypes.POINTER(ctypes.POINTER(window)), ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, window, ctypes.POINTER(_Attributes)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    assert xlib.XQueryTree(display, root, ctypes.byref(window()), ctypes.byref(window()), ctypes.byref(children),
                           ctypes.byref(count)), "the display lists no windows"
    try:
        # Bottom first; one that went meanwhile has no attributes.
        found, viewable = [], 2
        for index in reversed(range(count.value)):
            attributes = _Attributes()
            if xlib.XGetWindowAttributes(display, children[index], ctypes.byref(attributes)) and \
                    attributes.map_state == viewable:
                found.append((children[index], Rectangle(attributes.x, attributes.y, attributes.width,
                                                         attributes.height)))
        return found
    finally:
        if children:
            xlib.XFree(children)


def surfaces():
    """Where the windows and pop-ups are, the topmost first."""
    return [place for _, place in _viewable_windows() if place.width > 10]


def raise_window(inner):
    """Puts the window whose content lies in `inner` on top and gives it the keyboard, as a click on it would under a
    window manager; the test desktop has none. GTK's own border lies evenly around the content."""
    fitting = [(place.width + place.height, hex(window)) for window, place in _viewable_windows()
               if 0 <= place.width - inner.width <= 64 and 0 <= place.height - inner.height <= 64]
    assert fitting, f"no window around {inner}"
    window = min(fitting)[1]
    xdotool("windowraise", window, "windowfocus", "--sync", window)


# GTK takes a press of the same button within this time of the last one, and within this distance of it, for the next
# press of a double click: its defaults, which the test desktop keeps. Each widget counts the presses that reach it,
# so a click elsewhere between two on one spot does not stop the second being a double click's.
DOUBLE_CLICK_TIME, DOUBLE_CLICK_DISTANCE = 0.4, 5
_recent_clicks = {}


def nudge():
    """Moves the pointer a pixel, as a hand on the mouse does before it clicks. When a click's press and release reach
    the toolkit apart, a choice that it makes in a drop-down list loses the next event of the pointer or the keyboard
    (GTK 4.8 on X11): then the move is what is lost, and not the click that follows."""
    xdotool("mousemove_relative", 1, 0)


# How long a person's click holds the button down.
PRESS_LENGTH = 0.1


def click(x, y, button=1, count=1, held=False):
    """Clicks `count` times at a point of the screen. A click on the spot of a recent one waits until it would no
    longer be taken for the second of a double click, as a person's next click would not. A `held` click keeps the
    button down as long as a person's does, for what acts on the press: a menu opened then lies under a button still
    held."""
    recent = [each for each in _recent_clicks.get(button, []) if time.monotonic() - each[2] < DOUBLE_CLICK_TIME]
    if same := [at for spot_x, spot_y, at in recent
                if max(abs(x - spot_x), abs(y - spot_y)) <= DOUBLE_CLICK_DISTANCE]:
        time.sleep(max(0.0, max(same) + DOUBLE_CLICK_TIME - time.monotonic()))
    nudge()
    if held:
        xdotool("mousemove", x, y, *[step for _ in range(count)
                                     for step in ("mousedown", button, "sleep", PRESS_LENGTH, "mouseup", button)])
    else:
        xdotool("mousemove", x, y, "click", "--repeat", count, "--delay", 20, button)
    _recent_clicks[button] = [*recent, (x, y, time.monotonic())]


class _Image(ctypes.Structure):
    """The start of Xlib's XImage, as far as the pixels."""
    _fields_ = [(name, ctypes.c_int) for name in ("width", "height", "xoffset", "format")] + [
        ("data", ctypes.POINTER(ctypes.c_ubyte))] + [
        (name, ctypes.c_int) for name in ("byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth",
                                          "bytes_per_line", "bits_per_pixel")] + [
        (name, ctypes.c_ulong) for name in ("red_mask", "green_mask", "blue_mask")]


class _KeyboardControl(ctypes.Structure):
    """Xlib's XKeyboardControl."""
    _fields_ = [(name, ctypes.c_int) for name in ("key_click_percent", "bell_percent", "bell_pitch", "bell_duration",
                                                   "led", "led_mode", "key", "auto_repeat_mode")]


def _repeat_keys(repeats):
    """Switches the display's repeat of held keys, once the display has handled all that came before."""
    xlib, display, _, _, _ = _display()
    auto_repeat_mode = 1 << 7
    xlib.XChangeKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_KeyboardControl)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XChangeKeyboardControl(display, auto_repeat_mode, ctypes.byref(_KeyboardControl(auto_repeat_mode=repeats)))
    xlib.XSync(display, False)


@functools.cache
def _display():
    """The test desktop's display, opened once: reading pixels through it takes a tenth of the time of a program
    started for each picture, and a test takes many."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_Image)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
    for each in (xlib.XDisplayWidth, xlib.XDisplayHeight):
        each.argtypes = [ctypes.c_void_p, ctypes.c_int]
    # An error of the display fails the call that caused it, rather than ending the test's process as Xlib would.
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
    xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    xlib.XSetErrorHandler(ctypes.cast(handler, ctypes.c_void_p))
    display = xlib.XOpenDisplay(None)
    assert display, "the test desktop's display does not open"
    screen = Rectangle(0, 0, xlib.XDisplayWidth(display, 0), xlib.XDisplayHeight(display, 0))
    return xlib, display, xlib.XDefaultRootWindow(display), screen, handler


def _pixels(area):
    """The pixels of an area of the screen, as rows of red, green and blue bytes; what lies off the screen is left
    out."""
    xlib, display, root, screen, _ = _display()
    left, top = max(area.x, 0), max(area.y, 0)
    right, bottom = min(area.x + area.width, screen.width), min(area.y + area.height, screen.height)
    area = Rectangle(left, top, max(right - left, 1), max(bottom - top, 1))
    z_pixmap, all_planes = 2, 0xFFFFFFFF
    image = xlib.XGetImage(display, root, area.x, area.y, area.width, area.height, all_planes, z_pixmap)
    assert image, f"no pixels at {area}"
    try:
        each = image.contents
        # The 24-bit colour of the test desktop, a pixel in four bytes.
        assert each.bits_per_pixel == 32 and (each.red_mask, each.green_mask, each.blue_mask) == (
            0xFF0000, 0xFF00, 0xFF), "an unexpected pixel format"
        raw = ctypes.string_at(each.data, each.bytes_per_line * each.height)
        if each.bytes_per_line != 4 * each.width:
            raw = b"".join(raw[row * each.bytes_per_line:][:4 * each.width] for row in range(each.height))
        red, green, blue = (2, 1, 0) if each.byte_order == 0 else (1, 2, 3)
        rgb = bytearray(3 * each.width * each.height)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[red::4], raw[green::4], raw[blue::4]
        return each.width, each.height, bytes(rgb)
    finally:
        xlib.XDestroyImage(image)


def _grab():
    """The part of the screen that the windows cover."""
    shown = surfaces()
    if not shown:
        return _pixels(Rectangle(0, 0, 1, 1))
    left, top = min(each.x for each in shown), min(each.y for each in shown)
    right, bottom = max(each.x + each.width for each in shown), max(each.y + each.height for each in shown)
    return _pixels(Rectangle(left, top, right - left, bottom - top))


def _save(pixels, path):
    """Writes the pixels as a PNG, lightly compressed: the best takes far longer, and a test takes many pictures."""
    width, height, rgb = pixels
    stride = 3 * width
    rows = b"".join(b"\0" + rgb[row * stride:(row + 1) * stride] for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 1))
                           + chunk(b"IEND", b""))


def picture(path):
    """Saves the part of the screen that the windows cover."""
    _save(_grab(), path)


def steady_picture(path):
    """Saves the windows once they have stopped changing."""
    seen = set()
    for _ in range(5):
        pixels = _grab()
        if pixels in seen:
            break
        seen.add(pixels)
    _save(pixels, path)
    return path


def brightness(area):
    """The mean brightness of `area` of the screen, from 0 for black to 1 for white."""
    rgb = _pixels(area)[2]
    return sum(rgb) / (255 * len(rgb))


def clipboard():
    return output("xclip", "-out", "-selection", "clipboard")


def set_clipboard(text):
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@functools.cache
def _context():
    return PangoCairo.FontMap.get_default().create_context()


def _layout(text, font):
    """`font` is what a screen reader reads of a control's font, whose size, in pixels, has lost its fraction: so the
    text is measured a little small, and one cut by less than that fraction is missed."""
    description = Pango.FontDescription.new()
    description.set_family(font["family-name"])
    description.set_weight(int(font.get("weight", 400)))
    description.set_style(Pango.Style.ITALIC if font.get("style") == "italic" else Pango.Style.NORMAL)
    description.set_absolute_size(int(font["size"]) * Pango.SCALE)
    layout = Pango.Layout.new(_context())
    layout.set_font_description(description)
    layout.set_text(text, -1)
    return layout


def is_cut(text, font, place):
    """Whether a label of one line at `place` has less room than its text needs. One that wraps onto more lines takes
    the height that they need."""
    layout = _layout(text, font)
    line = layout.get_line_readonly(0).get_pixel_extents()[1].height
    return place.height < 1.5 * line and layout.get_pixel_size()[0] > place.width + 1


def text_width(text, font):
    return _layout(text, font).get_pixel_size()[0]
