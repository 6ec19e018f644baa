#!/usr/bin/env python3
"""Presses keys on the X display by their key codes through XTEST, as a keyboard would.

xdotool puts the keyboard's layout group back after each of its commands, so a layout switch made
with it (Alt+Shift under grp:alt_shift_toggle) is undone at once; these keys leave the group where
the X server's own handling of them puts it.

  xtest_keys.py group              prints the current layout group (0 the first layout)
  xtest_keys.py press +64 +50 -50 -64
                                   presses (+) and releases (-) X key codes in that order
  xtest_keys.py type TEXT          presses and releases, for each character of TEXT, the key that
                                   types it in the first layout (Latin letters, digits, space): the
                                   key's place, whatever the current group types on it
"""

import ctypes
import sys
import time

DELAY = 0.03  # between events, as a quick typist


class XkbState(ctypes.Structure):
    _fields_ = [
        ("group", ctypes.c_ubyte),
        ("locked_group", ctypes.c_ubyte),
        ("base_group", ctypes.c_ushort),
        ("latched_group", ctypes.c_ushort),
        ("mods", ctypes.c_ubyte),
        ("base_mods", ctypes.c_ubyte),
        ("latched_mods", ctypes.c_ubyte),
        ("locked_mods", ctypes.c_ubyte),
        ("compat_state", ctypes.c_ubyte),
        ("grab_mods", ctypes.c_ubyte),
        ("compat_grab_mods", ctypes.c_ubyte),
        ("lookup_mods", ctypes.c_ubyte),
        ("compat_lookup_mods", ctypes.c_ubyte),
        ("ptr_buttons", ctypes.c_ushort),
    ]


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(XkbState)]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.stderr.write("xtest_keys: cannot open the display\n")
        return 1

    def key(code, down):
        xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
        x11.XFlush(display)
        time.sleep(DELAY)

    try:
        if argv[1] == "group":
            state = XkbState()
            x11.XkbGetState(display, 0x100, ctypes.byref(state))  # XkbUseCoreKbd
            print(state.group)
        elif argv[1] == "press":
            for tok in argv[2:]:
                key(int(tok[1:]), tok[0] == "+")
        elif argv[1] == "type":
            for ch in " ".join(argv[2:]):
                name = "space" if ch == " " else ch
                code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
                if code == 0:
                    sys.stderr.write(f"xtest_keys: no key types {ch!r}\n")
                    return 1
                key(code, True)
                key(code, False)
        else:
            sys.stderr.write(__doc__)
            return 2
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
