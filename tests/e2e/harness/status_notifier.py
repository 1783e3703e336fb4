"""The tray as a desktop host sees it: a StatusNotifierWatcher on the desktop's private
session bus (tests/fixtures/status_notifier_watcher.py), and calls to a registered item and
its com.canonical.dbusmenu menu from the test."""

import json
import os

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .processes import wait_until  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures")
WATCHER = os.path.join(FIXTURES, "status_notifier_watcher.py")
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"


class StatusNotifierWatcher:
    """The fixture watcher; its reports are JSON lines, read with `records`."""

    def __init__(self, desktop, name="status-notifier-watcher"):
        self.process = desktop.spawn(name, ["/usr/bin/python3", WATCHER])
        ready = self.process.wait_for_line(r'^\{"ready"', timeout=15)
        self.unique_name = json.loads(ready)["ready"]

    def mark(self):
        return len(self.process.lines)

    def records(self, since=0):
        return [json.loads(line) for line in self.process.lines[since:]]

    def wait_for(self, key, since=0, timeout=30, where=lambda record: True):
        """The first record from `since` on that has the key and passes `where`."""
        def found():
            matches = [r for r in self.records(since) if key in r and where(r)]
            return matches[0] if matches else None
        return wait_until(found, timeout, f"the watcher reports {key!r}")

    def stop(self):
        self.process.stop()


class Bus:
    """A connection of the test's own to the desktop's session bus, for blocking calls."""

    def __init__(self, desktop):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, service, path, interface, method, arguments=None, signature=None):
        """The unpacked answer; a D-Bus error is raised as GLib.Error."""
        parameters = GLib.Variant(signature, arguments) if signature else None
        answer = self.connection.call_sync(service, path, interface, method, parameters, None,
                                           Gio.DBusCallFlags.NONE, 5000, None)
        return answer.unpack() if answer else None

    def property(self, service, path, interface, name):
        return self.call(service, path, "org.freedesktop.DBus.Properties", "Get",
                         (interface, name), "(ss)")[0]

    def names(self):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "ListNames")[0]

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", (name,), "(s)")[0]

    def close(self):
        self.connection.close_sync(None)


class TrayItem:
    """A registered StatusNotifierItem and its menu."""

    def __init__(self, bus, service, path="/StatusNotifierItem"):
        self.bus = bus
        self.service = service
        self.path = path

    def property(self, name):
        return self.bus.property(self.service, self.path, ITEM_INTERFACE, name)

    def _pointer(self, method):
        self.bus.call(self.service, self.path, ITEM_INTERFACE, method, (0, 0), "(ii)")

    def activate(self):
        self._pointer("Activate")

    def secondary_activate(self):
        self._pointer("SecondaryActivate")

    def context_menu(self):
        self._pointer("ContextMenu")

    def provide_activation_token(self, token):
        """Hands over a Wayland activation token, as a host does before it activates."""
        self.bus.call(self.service, self.path, ITEM_INTERFACE, "ProvideXdgActivationToken",
                      (token,), "(s)")

    def menu_call(self, method, arguments=None, signature=None):
        return self.bus.call(self.service, self.property("Menu"), MENU_INTERFACE, method,
                             arguments, signature)

    def menu_property(self, name):
        return self.bus.property(self.service, self.property("Menu"), MENU_INTERFACE, name)

    def layout(self, parent=0, depth=-1, names=()):
        """(revision, (id, properties, children)) with the children unpacked likewise."""
        return self.menu_call("GetLayout", (parent, depth, list(names)), "(iias)")

    def entries(self):
        """The root's children as {"id": …, property: value, …}, top to bottom."""
        revision, (root, properties, children) = self.layout()
        return [dict(properties, id=child) for child, properties, _ in children]

    def entry(self, label):
        return next(entry for entry in self.entries() if entry["label"] == label)

    def choose(self, label):
        """Chooses an entry as a host does when the player clicks it in the menu."""
        self.menu_call("Event", (self.entry(label)["id"], "clicked", GLib.Variant("i", 0), 0),
                       "(isvu)")
