#!/usr/bin/python3
"""Another program that holds a key as a hot key of the whole desktop before the client does.

    key_grabber.py KEYSYM
It grabs the key on the root window, with and without Num Lock and Caps Lock, and writes
"grabbed" once the X server has taken the grab; then it waits until it is stopped.
"""

import sys
import time

from Xlib import X, XK, display


def main():
    connection = display.Display()
    root = connection.screen().root
    keycode = connection.keysym_to_keycode(XK.string_to_keysym(sys.argv[1]))
    for modifiers in (0, X.LockMask, X.Mod2Mask, X.LockMask | X.Mod2Mask):
        root.grab_key(keycode, modifiers, False, X.GrabModeAsync, X.GrabModeAsync)
    connection.sync()
    print("grabbed", flush=True)
    while True:
        time.sleep(60)


if __name__ == "__main__":
    sys.exit(main())
