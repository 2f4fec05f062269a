"""The keyboard, pointer, clipboard and pixels of the test desktop."""

import functools
import re
import subprocess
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


def surfaces():
    """Where the windows and pop-ups are, the topmost first."""
    rows = re.findall(r"(0x\w+) .* (\d+)x(\d+)\S+  \+(-?\d+)\+(-?\d+)$", output("xwininfo", "-root", "-children"), re.M)
    return [Rectangle(int(x), int(y), int(width), int(height)) for window, width, height, x, y in rows
            if int(width) > 10 and "IsViewable" in output("xwininfo", "-id", window)]


def raise_window(inner):
    """Puts the window whose content lies in `inner` on top and gives it the keyboard, as a click on it would under a
    window manager; the test desktop has none. GTK's own border lies evenly around the content."""
    rows = re.findall(r"(0x\w+) .* (\d+)x(\d+)\S+  \+(-?\d+)\+(-?\d+)$", output("xwininfo", "-root", "-children"), re.M)
    fitting = [(int(width) + int(height), window) for window, width, height, x, y in rows
               if 0 <= int(width) - inner.width <= 64 and 0 <= int(height) - inner.height <= 64
               and "IsViewable" in output("xwininfo", "-id", window)]
    assert fitting, f"no window around {inner}"
    window = min(fitting)[1]
    xdotool("windowraise", window, "windowfocus", "--sync", window)


def click(x, y, button=1, count=1):
    xdotool("mousemove", x, y, "click", "--repeat", count, "--delay", 20, button)


def _grab():
    """The pixels of the part of the screen that the windows cover, as a binary PPM."""
    crop = []
    if shown := surfaces():
        left, top = min(each.x for each in shown), min(each.y for each in shown)
        right, bottom = max(each.x + each.width for each in shown), max(each.y + each.height for each in shown)
        crop = ["-crop", f"{right - left}x{bottom - top}{left:+}{top:+}", "+repage"]
    return subprocess.run(["import", "-silent", "-window", "root", *crop, "ppm:-"], stdout=subprocess.PIPE,
                          check=True).stdout


def _save(pixels, path):
    # Light compression: the best takes twice as long, and a test takes many pictures.
    subprocess.run(["convert", "ppm:-", "-define", "png:compression-level=1", f"png24:{path}"], input=pixels,
                   check=True)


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
    shot = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                           f"{area.width}x{area.height}{area.x:+}{area.y:+}", "+repage", "png24:-"],
                          stdout=subprocess.PIPE, check=True).stdout
    return float(subprocess.run(["convert", "-", "-format", "%[fx:mean]", "info:"], input=shot,
                                stdout=subprocess.PIPE, check=True).stdout)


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
    description.set_family(font.get("family-name", "Sans"))
    description.set_weight(int(font.get("weight", 400)))
    description.set_style(Pango.Style.ITALIC if font.get("style") == "italic" else Pango.Style.NORMAL)
    description.set_absolute_size(int(font.get("size", 12)) * Pango.SCALE)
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
