#!/usr/bin/python3
"""Another program on the desktop: a window that writes "key CHORD" for each key it is given,
the chord as GTK names accelerators ("<Primary>F11"); modifier keys alone are left out.

    key_listener.py
It writes "ready" once its window is shown.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

MODIFIER_KEYS = {f"{name}_{side}" for name in ("Shift", "Control", "Alt", "Meta", "Super")
                 for side in "LR"}


def on_key(_widget, event):
    if Gdk.keyval_name(event.keyval) in MODIFIER_KEYS:
        return True
    modifiers = event.state & Gtk.accelerator_get_default_mod_mask()
    print("key", Gtk.accelerator_name(event.keyval, modifiers), flush=True)
    return True


def main():
    window = Gtk.Window(title="key listener")
    window.set_default_size(300, 200)
    window.connect("key-press-event", on_key)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
