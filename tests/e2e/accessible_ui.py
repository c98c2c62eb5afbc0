"""Corvane's windows as a screen reader sees them: the AT-SPI tree, searched by role and accessible name.

Qt publishes the tree on the accessibility bus of the session's D-Bus (run the tests under
dbus-run-session). Clicks land where a user would click: at the middle of the control on the screen.
"""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

Role = Atspi.Role
DEFAULT_TIMEOUT = 15.0


def pump_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(condition, what, timeout=DEFAULT_TIMEOUT):
    """Returns the first truthy value of condition(). While Corvane's event loop is held (the Refresh
    wait), its tree does not answer: a call that fails then counts as "not yet"."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        pump_events()
        try:
            value = condition()
        except GLib.Error as error:
            value, last_error = None, error
        if value:
            return value
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error.message})" if last_error else ""
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(0.05)


def children(node):
    return [node.get_child_at_index(index) for index in range(node.get_child_count())]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def find_all(root, role, name=None):
    return [node for node in descendants(root)
            if node.get_role() == role and (name is None or node.get_name() == name)]


def find(root, role, name=None):
    found = find_all(root, role, name)
    return found[0] if found else None


def is_showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def text_of(node):
    return node.get_text(0, node.get_character_count())


def item_names(container):
    return [child.get_name() for child in children(container) if child.get_role() == Role.LIST_ITEM]


def item_descriptions(container):
    """The accessible description of each list item, by the item's name."""
    return {child.get_name(): child.get_description() for child in children(container)
            if child.get_role() == Role.LIST_ITEM}


def table_rows(table):
    return [[table.get_accessible_at(row, column).get_name() for column in range(table.get_n_columns())]
            for row in range(table.get_n_rows())]


def screen_box(node, inset=0, height=None):
    """A node's rectangle on the screen as x, y, width, height: its top height rows if given, shrunk by
    inset on every side (to leave out a frame drawn around a text)."""
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return (extents.x + inset, extents.y + inset, extents.width - 2 * inset,
            (extents.height if height is None else height) - 2 * inset)


def parent_pid(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            # The command name in parentheses may hold spaces; the parent follows the state after it.
            return int(stat.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def started_by(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        pid = parent_pid(pid)
    return False


class AccessibleUi:
    """The windows of the Corvane that the desktop's program is, or started."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.application = wait_until(self._find_application, "Corvane on the accessibility bus")
        # Corvane's tree changes underneath the test: read it fresh every time.
        self.application.set_cache_mask(Atspi.Cache.NONE)

    def _find_application(self):
        for application in children(Atspi.get_desktop(0)):
            if started_by(application.get_process_id(), self.desktop.program.pid):
                return application
        return None

    def window(self, name, role=None):
        """A top-level window by its title (a dialog, a message box, the main window)."""
        for node in children(self.application):
            if node.get_name() == name and (role is None or node.get_role() == role) and is_showing(node):
                return node
        return None

    def wait_window(self, name, role=None, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.window(name, role), f'the window "{name}"', timeout)

    def main_window(self):
        return self.wait_window("Corvane", Role.FILLER)

    def control(self, role, name, within=None):
        root = within or self.main_window()
        return wait_until(lambda: find(root, role, name), f'{role.value_nick} "{name}"')

    def click(self, node):
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        if extents.width <= 0 or extents.height <= 0:
            raise AssertionError(f'"{node.get_name()}" is not on the screen')
        self.desktop.click_at(extents.x + extents.width // 2, extents.y + extents.height // 2)

    def click_button(self, name, within=None):
        self.click(self.control(Role.PUSH_BUTTON, name, within))
