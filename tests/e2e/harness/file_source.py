#!/usr/bin/python3
"""A small window from which files can be dragged, like a file manager's icon.

    file_source.py PATH...    (shows the window at the top-left corner, prints "ready")
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

SIZE = 120


def main():
    uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
    window = Gtk.Window(title="file source")
    window.set_default_size(SIZE, SIZE)
    window.move(0, 0)
    label = Gtk.EventBox()
    label.add(Gtk.Label(label="files"))
    label.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    label.drag_source_add_uri_targets()
    label.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris(uris))
    window.add(label)
    window.connect("destroy", Gtk.main_quit)
    window.connect("map-event", lambda *args: print("ready", flush=True))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
