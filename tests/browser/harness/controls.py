"""The program's controls as a screen reader finds them.

This speaks AT-SPI itself: pyatspi caches what it has read until a main loop tells it otherwise, and a test has none.
"""

import functools
import re

from . import screen
from .bus import BusError, accessibility_bus
from .screen import Rectangle
from .waiting import Transient, wait_until

ATSPI = "org.a11y.atspi."
WINDOW_COORDINATES = 1
SCROLL_PANE = 49
STATE_BITS = {"active": 1, "checked": 4, "editable": 7, "expanded": 10, "focusable": 11, "focused": 12, "pressed": 20, "selected": 23,
              "sensitive": 24, "vertical": 29}
# When a control, its row and its label share a name, the name means the control.
# What shows text of its own: a table's cells are labels too.
TEXT_ROLES = ("label", "heading", "cell", "column header")
ROLE_RANKS = {"list item": 1, "group": 2, "widget": 2, "list": 2, "label": 3, "image": 4, "window": 5, "dialog": 5}
FIELD_ROLES = ("text box", "search box", "spin button")
# Around a field's text and between it and each icon, in the theme.
FIELD_PADDING, FIELD_ICON_SPACING = 9, 6


def matches(wanted, text):
    if isinstance(wanted, re.Pattern):
        return bool(wanted.search(text))
    # GTK 4.8 says a name twice when a control is both named and labelled.
    return text in (wanted, f"{wanted} {wanted}")


class Scope:
    """Finds and uses the controls below `children()`. A name is a whole text or a compiled regular expression."""

    def children(self):
        raise NotImplementedError

    def descendants(self, roles=False, names=True):
        """Every control below, in the order of the window. They are read a level at a time, the calls of a level made
        at once: one after another they would cost a round trip each, which is most of a test's time. With `roles`, the
        role of each comes with it; without `names`, no name does, for a caller that reads the few that it needs with
        `_read_names`."""
        bus, below = accessibility_bus(), {}
        top = parents = self.children()
        fresh = top
        while parents:
            lists = bus.call_each([(*each._address, ATSPI + "Accessible.GetChildren") for each in parents])
            children = []
            for parent, addresses in zip(parents, lists):
                below[id(parent)] = [Control(address, parent) for address in addresses]
                children += below[id(parent)]
            fresh = fresh + children
            named = [each for each in fresh if names and "_raw_name" not in each.__dict__]
            typed = [each for each in fresh if roles and "role" not in each.__dict__]
            answers = bus.call_each(
                [(*each._address, "org.freedesktop.DBus.Properties.Get", "ss", ATSPI + "Accessible", "Name")
                 for each in named] + [(*each._address, ATSPI + "Accessible.GetRoleName") for each in typed])
            for each, name in zip(named, answers):
                each._raw_name = name
            for each, role in zip(typed, answers[len(named):]):
                each.role = role
            parents, fresh = children, []

        def walk(control):
            for child in below[id(control)]:
                yield child
                yield from walk(child)

        for each in top:
            yield each
            yield from walk(each)

    def find_all(self, name=None, role=None):
        """The controls that are shown now, in the order of the window."""
        roles = (role,) if isinstance(role, str) else role

        def search():
            found = [each for each in self.descendants(roles=name is None and role is not None, names=name is not None)
                     if name is None or matches(name, each.name)]
            if role is not None:
                _read(found, ROLE)
                found = [each for each in found if each.role in roles]
            found = [each for each, shown in zip(found, shown_each(found)) if shown]
            _read_names(found)
            return [found]

        return wait_until(search, "the window to hold still")[0]

    def keyboard_focus(self):
        """The control below that has the keyboard focus, or None; never waits. A page's own controls are not among
        them: while the page has the focus, so has its web view."""
        controls = list(self.descendants(names=False))
        states = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetState") for each in controls])
        focus = next((each for each, state in zip(reversed(controls), reversed(states))
                      if state[0] >> STATE_BITS["focused"] & 1), None)
        if focus:
            _read([focus, *focus.ancestors()], NAME, ROLE)
        return focus

    def has(self, name=None, role=None):
        return bool(self.find_all(name, role))

    def find(self, name=None, role=None, **options):
        """Waits for a control. One in a pop-up or a dialog goes before one behind it."""
        __tracebackhide__ = True
        return wait_until(lambda: self._best(name, role), lambda: self._missing(name or role), **options)

    def wait_gone(self, name=None, role=None, **options):
        __tracebackhide__ = True
        wait_until(lambda: not self.has(name, role), f"{name or role!r} to go", **options)

    def texts(self, part=""):
        """What the labels and text fields that are shown say now, of those that contain `part`."""
        def read():
            fields = [each for each in self.descendants(roles=True, names=False)
                      if each.role in (*TEXT_ROLES, *FIELD_ROLES)]
            # Whether a control is shown takes many more calls than its text, so the text is read first.
            held = [(each, text) for each, text in zip(fields, texts_of(fields)) if text and part in text]
            return [[text for (each, text), shown in zip(held, shown_each(each for each, _ in held)) if shown]]

        return wait_until(read, "the window to hold still")[0]

    def nameless(self):
        """The controls shown now that can take the focus and have no name for a screen reader to say. Lists and groups
        that GTK lets take the focus are containers, and do not count."""
        controls = list(self.descendants(names=False))
        states = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetState") for each in controls])
        focusable = [each for each, state in zip(controls, states) if state[0] >> STATE_BITS["focusable"] & 1]
        _read_names(focusable)
        focusable = [each for each in focusable if not each.name]
        _read(focusable, ROLE)
        focusable = [each for each in focusable if each.role not in ("group", "list")]
        return [each for each, shown in zip(focusable, shown_each(focusable)) if shown]

    def can_take_keys(self):
        """The controls shown now that Tab can give the keys to: those that take the focus and are enabled. Lists and
        groups, which GTK lets take the focus as containers, do not count."""
        controls = list(self.descendants(names=False))
        states = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetState") for each in controls])
        able = [each for each, state in zip(controls, states)
                if state[0] >> STATE_BITS["focusable"] & 1 and state[0] >> STATE_BITS["sensitive"] & 1]
        _read(able, ROLE)
        able = [each for each in able if each.role not in ("group", "list", "scroll pane")]
        return [each for each, shown in zip(able, shown_each(able)) if shown]

    def cut_texts(self):
        """The texts shown now that have less room than they need, as one that ends in "…": a label of one line, an
        editor's hint among them, is laid out again in its font and needs more than the label's width, or an empty
        field's placeholder more than the field's width less its padding and icons."""
        controls = list(self.descendants(roles=True, names=False))
        bus = accessibility_bus()
        labels = [each for each in controls if each.role in TEXT_ROLES]
        fields = [each for each in controls if each.role in FIELD_ROLES]
        fonts = bus.call_each([(*each._address, ATSPI + "Text.GetDefaultAttributes") for each in labels + fields])
        # A text measured in a font other than the screen's proves nothing: GTK tells each control's family and size.
        if unread := [(each.role, each.name, font) for each, font in zip(labels + fields, fonts)
                      if not {"family-name", "size"} <= font.keys()]:
            raise AssertionError(f"the font of a text was read without its family or size: {unread[0]}")
        places = [Rectangle(*place) for place in bus.call_each(
            [(*each._address, ATSPI + "Component.GetExtents", "u", WINDOW_COORDINATES) for each in labels + fields])]
        cut = [(each, text) for each, text, font, place in zip(labels, texts_of(labels), fonts, places)
               if text and screen.is_cut(text, font, place)]
        placeholders = bus.call_each([(*each._address, ATSPI + "Accessible.GetAttributes") for each in fields])
        for each, text, font, place, attributes in zip(fields, texts_of(fields), fonts[len(labels):],
                                                        places[len(labels):], placeholders):
            placeholder = attributes.get("placeholder-text")
            if placeholder and not text:
                icons = sum(icon.bounds.width + FIELD_ICON_SPACING for icon in each.children() if icon.role == "image")
                if screen.text_width(placeholder, font) > place.width - 2 * FIELD_PADDING - icons:
                    cut.append((each, placeholder))
        shown = shown_each(each for each, _ in cut)
        # An editor's hint takes no pointer, so no hit finds it: it is shown where the editor that it lies over is.
        hints = [index for index, (each, _) in enumerate(cut) if not shown[index] and each.parent
                 and any(other.role in FIELD_ROLES for other in each.parent.descendants(roles=True, names=False))]
        for index, holder_shown in zip(hints, shown_each(cut[index][0].parent for index in hints)):
            shown[index] = holder_shown
        return [text for (_, text), each_shown in zip(cut, shown) if each_shown]

    def wait_for_text(self, part, **options):
        """Waits for a label or field that contains `part`, and returns its whole text."""
        __tracebackhide__ = True
        return wait_until(lambda: next(iter(self.texts(part)), None), lambda: self._missing(part), **options)

    def press(self, name=None, role=None, button=1):
        """Waits until a control is there and enabled, and clicks it with the pointer."""
        __tracebackhide__ = True

        def attempt():
            control = self._best(name, role)
            if control and control.enabled:
                screen.click(*control.reach(), button)
                return control

        return wait_until(attempt, lambda: self._missing(name or role, ", enabled"))

    def fill(self, name, text):
        """Replaces what a text field holds, and leaves the focus there."""
        __tracebackhide__ = True
        field = self.press(name, FIELD_ROLES)
        screen.press("key", "ctrl+a", "BackSpace")
        if text.isascii() and "\n" not in text and len(text) < 200:
            screen.press("type", "--delay", 4, "--", text)
        else:
            wait_until(lambda: not field.text, "the field to empty")
            field.call("EditableText.SetTextContents", "s", text)

    def choose(self, name, *path):
        """Opens a drop-down list or a menu and picks from it, through submenus: `choose("Main menu", "Tabs",
        "Close Tab")`."""
        __tracebackhide__ = True
        self.press(name)
        for option in path:
            wait_until(lambda: any(each.is_popover for each in _surfaces(self.find_all(option))),
                       lambda: self._missing(option, " in a pop-up"))
            self.press(option)

    def outline(self):
        """Every named control that is shown, one to a line: for finding out what a test can ask for."""
        lines = []
        for each in self.find_all(re.compile(".")):
            depth = sum(1 for ancestor in each.ancestors() if ancestor.name)
            if not (each.parent and each.parent.name == each.name):
                lines.append(f"{'  ' * depth}{each.role} {each.name!r}{'' if each.enabled else ' (disabled)'}")
        return "\n".join(lines)

    def _best(self, name, role):
        found = self.find_all(name, role)
        _read(found, ROLE)
        surfaces = _surfaces(found)
        active = dict(zip(surfaces, _has_state_each(surfaces, "active")))
        return min(found, default=None, key=lambda each: (
            not each.surface.is_popover, not active[each.surface], ROLE_RANKS.get(each.role, 0)))

    def _missing(self, wanted, how=""):
        return f"{wanted!r}{how}. Shown:\n{self.outline()}"


class Control(Scope):
    """One widget. Its name and role are those it had when it was found; all else is read afresh."""

    def __init__(self, address, parent=None):
        self._address = address
        self.parent = parent

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"

    def __eq__(self, other):
        """The same widget, however it was found."""
        return isinstance(other, Control) and tuple(self._address) == tuple(other._address)

    def __hash__(self):
        return hash(tuple(self._address))

    def call(self, method, *arguments):
        return accessibility_bus().call(*self._address, ATSPI + method, *arguments)

    def children(self):
        return [Control(address, self) for address in self.call("Accessible.GetChildren")]

    def ancestors(self):
        return [self.parent, *self.parent.ancestors()] if self.parent else []

    @functools.cached_property
    def name(self):
        # GTK 4.8 gives the name of its class to a widget that has none.
        return "" if re.fullmatch(r"(Gtk|Adw|WebKit)[A-Z]\w+", self._raw_name) else self._raw_name

    @functools.cached_property
    def role(self):
        return self.call("Accessible.GetRoleName")

    @property
    def description(self):
        return self._get("Accessible", "Description")

    @property
    def text(self):
        if ATSPI + "Text" not in self.call("Accessible.GetInterfaces"):
            return self.name
        return self.call("Text.GetText", "ii", 0, self._get("Text", "CharacterCount"))

    @property
    def value(self):
        """The position of a slider or a progress bar."""
        return self._get("Value", "CurrentValue")

    @value.setter
    def value(self, value):
        accessibility_bus().set(*self._address, ATSPI + "Value", "CurrentValue", "d", value)

    def has_state(self, state):
        return bool(self.call("Accessible.GetState")[0] >> STATE_BITS[state] & 1)

    @property
    def checked(self):
        return self.has_state("checked") or self.has_state("pressed")

    @property
    def focused(self):
        return self.has_state("focused")

    @property
    def enabled(self):
        return all(_sensitive([self, *self.ancestors()]))

    @property
    def bounds(self):
        """Relative to the window."""
        return Rectangle(*self.call("Component.GetExtents", "u", WINDOW_COORDINATES))

    @property
    def shown(self):
        """False on a hidden page of a stack; true when merely scrolled out of sight."""
        return shown_each([self])[0]

    @property
    def is_web_view(self):
        return self._raw_name == "WebKitWebView"

    @functools.cached_property
    def is_popover(self):
        return self.role in ("menu", "widget") and any(each._raw_name == "GtkPopoverContent" for each in self.children())

    @functools.cached_property
    def surface(self):
        """The window or pop-up that the control is drawn on."""
        return self if not self.parent or self.is_popover else self.parent.surface

    def reach(self):
        """Scrolls the control into sight and returns its centre on the screen."""
        bounds, ancestors = self.bounds, self.ancestors()
        roles = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetRole") for each in ancestors])
        for ancestor, role in zip(ancestors, roles):
            if role == SCROLL_PANE and ancestor.surface is self.surface:
                ancestor._scroll_to(bounds.centre)
        # Only sizes tell which of the display's windows this is. GTK's own border lies evenly around it.
        inner = self.surface.bounds
        outer = min((each for each in screen.surfaces() if 0 <= each.width - inner.width <= 64
                     and 0 <= each.height - inner.height <= 64),
                    key=lambda each: each.width + each.height, default=None)
        if not outer or self.bounds != bounds:
            raise Transient("still being laid out")
        return tuple(bounds.centre[axis] - inner.centre[axis] + outer.centre[axis] for axis in (0, 1))

    def click(self, button=1, count=1, at=None, held=False):
        """Clicks the centre, or the point `at` from the top left corner; `held` as `screen.click`."""
        x, y = wait_until(self.reach, f"{self} to hold still")
        if at:
            x, y = x - self.bounds.width // 2 + at[0], y - self.bounds.height // 2 + at[1]
        screen.click(x, y, button, count, held)

    def bring_forward(self):
        """Raises the window that the control is on and gives it the keyboard."""
        screen.raise_window(self.surface.bounds)

    def hover(self):
        screen.xdotool("mousemove", *wait_until(self.reach, f"{self} to hold still"))

    @functools.cached_property
    def _raw_name(self):
        return self._get("Accessible", "Name")

    def _get(self, interface, member):
        return accessibility_bus().get(*self._address, ATSPI + interface, member)

    def _scroll_to(self, point):
        pane = self.bounds
        for bar in self.children():
            if bar.role == "scroll bar":
                axis = int(bar.has_state("vertical"))
                if not pane[axis] <= point[axis] < pane[axis] + pane[axis + 2]:
                    bar.children()[0].value += point[axis] - pane.centre[axis]
                    raise Transient("scrolling")


def _sensitive(controls):
    """Whether each takes input, asked of all of them at once."""
    return _has_state_each(controls, "sensitive")


def _has_state_each(controls, state):
    """`Control.has_state` of each, asked once for each widget, all at once."""
    widgets = list(dict.fromkeys(controls))
    states = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetState") for each in widgets])
    has = {each: bool(bits[0] >> STATE_BITS[state] & 1) for each, bits in zip(widgets, states)}
    return [has[each] for each in controls]


NAME = ("_raw_name", "org.freedesktop.DBus.Properties.Get", "ss", ATSPI + "Accessible", "Name")
ROLE = ("role", ATSPI + "Accessible.GetRoleName")


def _read(controls, *wanted):
    """Reads what each of `wanted`, `(attribute, method, signature, *arguments)`, keeps of a control, for each control
    that has not read it yet, with all the calls made at once."""
    unread = [(attribute, each, call) for attribute, *call in wanted
              for each in {id(each): each for each in controls if attribute not in each.__dict__}.values()]
    answers = accessibility_bus().call_each([(*each._address, *call) for _, each, call in unread])
    for (attribute, each, _), value in zip(unread, answers):
        setattr(each, attribute, value)


def _read_names(controls):
    _read(controls, NAME)


def _surfaces(controls):
    """What `Control.surface` is for each, with the calls that it needs made at once, and each once."""
    chains = [each for control in controls for each in [control, *control.ancestors()]]
    _read(chains, ROLE)
    menus = list({id(each): each for each in chains
                  if "is_popover" not in each.__dict__ and each.role in ("menu", "widget")}.values())
    kids = accessibility_bus().call_each([(*each._address, ATSPI + "Accessible.GetChildren") for each in menus])
    kids = [[Control(address, menu) for address in addresses] for menu, addresses in zip(menus, kids)]
    _read_names([each for children in kids for each in children])
    for menu, children in zip(menus, kids):
        menu.is_popover = any(each._raw_name == "GtkPopoverContent" for each in children)
    for each in chains:
        if "is_popover" not in each.__dict__:
            each.is_popover = False
    return [each.surface for each in controls]


def shown_each(controls):
    """`Control.shown` of each: false on a hidden page of a stack, true when merely scrolled out of sight. Each step's
    calls are made at once for all of them, and once for each widget."""
    controls = list(controls)
    if not controls:
        return []
    # GTK 4.8 has no state for this, but only a widget that is shown and enabled can be hit.
    chains = [[each, *each.ancestors()] for each in controls]
    sensitive = dict(zip((each for chain in chains for each in chain),
                         _sensitive([each for chain in chains for each in chain])))
    targets = []
    for chain in chains:
        target = chain[0]
        for each in chain:
            if each.parent and not sensitive[each]:
                target = each.parent
        targets.append(target)
    _read_names(targets)
    shown = [None] * len(controls)
    stacked = [index for index, target in enumerate(targets) if target._raw_name == "GtkStackPage"]
    for index in stacked:
        shown[index] = False
    # A page of a stack is shown when the stack is, and a control on it when it has a size.
    sized = [index for index in stacked if targets[index] is not controls[index]]
    sized = [index for index, parent_shown in zip(sized, shown_each(targets[index].parent for index in sized))
             if parent_shown]
    for index, place in zip(sized, _bounds_each([controls[index] for index in sized])):
        shown[index] = place.width > 0

    # A hit on a part that has no role, such as a button's icon, counts as a miss. So try the padding too. What has no
    # size is not seen, though a hit at its corner finds what lies around it.
    hit = list(dict.fromkeys(target for target in targets if target._raw_name != "GtkStackPage"))
    places = dict(zip(hit, _bounds_each(hit)))
    seen = {}
    for target in hit:
        if places[target].width <= 0 or places[target].height <= 0:
            seen[target] = False
    for point in (lambda place: place.centre, lambda place: (place.x - 1, place.centre[1]),
                  lambda place: (place.x + 1, place.y + 1)):
        tried = [target for target in hit if target not in seen]
        found = accessibility_bus().call_each([(*target._address, ATSPI + "Component.GetAccessibleAtPoint", "iiu",
                                                *point(places[target]), WINDOW_COORDINATES) for target in tried])
        for target, (_, path) in zip(tried, found):
            if not path.endswith("/null"):
                seen[target] = True
    for index, target in enumerate(targets):
        if shown[index] is None:
            shown[index] = seen.get(target, False)
    return shown


def _bounds_each(controls):
    """`Control.bounds` of each, asked at once."""
    return [Rectangle(*place) for place in accessibility_bus().call_each(
        [(*each._address, ATSPI + "Component.GetExtents", "u", WINDOW_COORDINATES) for each in controls])]


def texts_of(controls):
    """What `Control.text` gives for each, with the calls for all of them made at once."""
    bus = accessibility_bus()
    interfaces = bus.call_each([(*each._address, ATSPI + "Accessible.GetInterfaces") for each in controls])
    _read_names([each for each, kinds in zip(controls, interfaces) if ATSPI + "Text" not in kinds])
    texts = [None if ATSPI + "Text" in kinds else each.name for each, kinds in zip(controls, interfaces)]
    held = [index for index, text in enumerate(texts) if text is None]
    counts = bus.call_each([(*controls[index]._address, "org.freedesktop.DBus.Properties.Get", "ss", ATSPI + "Text",
                             "CharacterCount") for index in held])
    for index, text in zip(held, bus.call_each([(*controls[index]._address, ATSPI + "Text.GetText", "ii", 0, count)
                                                for index, count in zip(held, counts)])):
        texts[index] = text
    return texts


def windows_of(process):
    registry = Control((ATSPI + "Registry", "/org/a11y/atspi/accessible/root"))
    for name, path in registry.call("Accessible.GetChildren"):
        if accessibility_bus().owner(name) == process:
            try:
                return [Control(address) for address in Control((name, path)).call("Accessible.GetChildren")]
            except BusError:
                break
    return []
