#!/usr/bin/env python3
"""A task bar on the X display, as a desktop's panel is: a dock window along the screen's bottom edge
that reserves its strip (_NET_WM_STRUT_PARTIAL), so the window manager's work area (_NET_WORKAREA)
is smaller than the screen. It stays until it is killed.

  task_bar.py HEIGHT      a bar HEIGHT pixels high over the whole width of the screen
"""

import ctypes
import signal
import sys
import time

PROP_MODE_REPLACE = 0
XA_ATOM = 4
XA_CARDINAL = 6
US_POSITION = 1
US_SIZE = 2


class XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [(n, ctypes.c_int) for n in (
        "x", "y", "width", "height", "min_width", "min_height", "max_width", "max_height", "width_inc",
        "height_inc", "min_aspect_x", "min_aspect_y", "max_aspect_x", "max_aspect_y", "base_width",
        "base_height", "win_gravity")]


def main(argv):
    if len(argv) != 2 or not argv[1].isdigit():
        sys.stderr.write(__doc__)
        return 2
    height = int(argv[1])
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XRootWindow.restype = ctypes.c_ulong
    x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XSizeHints)]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.stderr.write("task_bar: cannot open the display\n")
        return 1
    screen = x11.XDefaultScreen(display)
    width = x11.XDisplayWidth(display, screen)
    top = x11.XDisplayHeight(display, screen) - height
    bar = x11.XCreateSimpleWindow(display, x11.XRootWindow(display, screen), 0, top, width, height, 0,
                                  0, 0x3C3C50)

    def atom(name):
        return x11.XInternAtom(display, name.encode(), 0)

    def longs(values):
        return (ctypes.c_long * len(values))(*values)

    dock = longs([atom("_NET_WM_WINDOW_TYPE_DOCK")])
    x11.XChangeProperty(display, bar, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PROP_MODE_REPLACE, dock, 1)
    # left, right, top, bottom, then the start and end of each strip along its edge
    strut = longs([0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1])
    x11.XChangeProperty(display, bar, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PROP_MODE_REPLACE,
                        strut, 12)
    x11.XChangeProperty(display, bar, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PROP_MODE_REPLACE, strut, 4)
    # Its place is the user's word, or the window manager places it as it places any window.
    hints = XSizeHints(flags=US_POSITION | US_SIZE, x=0, y=top, width=width, height=height)
    x11.XSetWMNormalHints(display, bar, ctypes.byref(hints))
    x11.XMapWindow(display, bar)
    x11.XSync(display, 0)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
