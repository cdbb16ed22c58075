"""Sets a window's _NET_WM_STATE as a window manager does, for a test desktop that has none.

Usage: wm-state.py <window id> [<state atom>...], for example _NET_WM_STATE_MAXIMIZED_VERT and
_NET_WM_STATE_MAXIMIZED_HORZ for a maximised window; no atom for a normal one.
"""
import ctypes
import sys

XA_ATOM = 4
PROP_MODE_REPLACE = 0

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XChangeProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
    ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no display")
names = sys.argv[2:]
# Format 32 properties travel as C longs.
atoms = (ctypes.c_ulong * len(names))(*(xlib.XInternAtom(display, n.encode(), 0) for n in names))
xlib.XChangeProperty(display, int(sys.argv[1], 0), xlib.XInternAtom(display, b"_NET_WM_STATE", 0),
                     XA_ATOM, 32, PROP_MODE_REPLACE, atoms, len(names))
xlib.XCloseDisplay(display)
