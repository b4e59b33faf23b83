"""A minimal XDND drag source: drops files on whatever X window accepts
drops at a root point, offering them as text/uri-list, the way a Linux file
manager hands files to a Wine window.

    python3 xdnd_drop.py DISPLAY X Y PATH [PATH ...]

or, from a test, drop(display, x, y, paths). Exits non-zero with a message
when no window there accepts drops or the target does not finish in time.
"""
import ctypes
import ctypes.util
import sys
import time
import urllib.parse

XDND_VERSION = 5
ClientMessage = 33
SelectionRequest = 30
SelectionNotify = 31
PropModeReplace = 0
CurrentTime = 0
NoEventMask = 0

c_window = ctypes.c_ulong
c_atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", c_window), ("message_type", c_atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XSelectionRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", c_window), ("requestor", c_window),
                ("selection", c_atom), ("target", c_atom), ("property", c_atom), ("time", ctypes.c_ulong)]


class XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", c_window), ("selection", c_atom),
                ("target", c_atom), ("property", c_atom), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xselectionrequest", XSelectionRequestEvent), ("xselection", XSelectionEvent),
                ("pad", ctypes.c_long * 24)]


class DropError(Exception):
    pass


def _x11():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = c_window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = c_atom
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XCreateSimpleWindow.restype = c_window
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, c_atom, c_window, ctypes.c_ulong]
    x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, c_window, c_window, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(c_window)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, c_window, c_atom, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, c_atom, ctypes.POINTER(c_atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, c_window, c_atom, c_atom, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_char_p, ctypes.c_int]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, c_window]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def file_uri(path):
    # Percent-encoded UTF-8, as file managers write it.
    return "file://" + urllib.parse.quote(path.encode("utf-8"), safe="/")


class _Source:
    def __init__(self, display_name):
        self.x = _x11()
        self.dpy = self.x.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise DropError("cannot open display %s" % display_name)
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.window = self.x.XCreateSimpleWindow(self.dpy, self.root, -10, -10, 1, 1, 0, 0, 0)
        atom = lambda name: self.x.XInternAtom(self.dpy, name.encode(), 0)
        self.a = {n: atom(n) for n in ("XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                                       "XdndFinished", "XdndLeave", "XdndSelection", "XdndActionCopy",
                                       "text/uri-list", "ATOM")}
        self.payload = b""

    def close(self):
        self.x.XDestroyWindow(self.dpy, self.window)
        self.x.XCloseDisplay(self.dpy)

    def aware_version(self, window):
        kind, fmt = c_atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.dpy, window, self.a["XdndAware"], 0, 1, 0, 0, ctypes.byref(kind),
                                           ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                           ctypes.byref(data))
        version = None
        if status == 0 and data.value and count.value >= 1:
            version = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if data.value:
            self.x.XFree(data)
        return version

    def target_at(self, x, y):
        """The deepest window under (x, y) that announces XdndAware."""
        parent, found = self.root, None
        while True:
            cx, cy, child = ctypes.c_int(), ctypes.c_int(), c_window()
            self.x.XTranslateCoordinates(self.dpy, self.root, parent, x, y, ctypes.byref(cx), ctypes.byref(cy),
                                         ctypes.byref(child))
            if not child.value:
                return found
            version = self.aware_version(child.value)
            if version is not None:
                found = (child.value, version)
            parent = child.value

    def send(self, target, kind, *longs):
        ev = XEvent()
        ev.xclient.type = ClientMessage
        ev.xclient.display = self.dpy
        ev.xclient.window = target
        ev.xclient.message_type = self.a[kind]
        ev.xclient.format = 32
        for i, v in enumerate(longs):
            ev.xclient.l[i] = v
        self.x.XSendEvent(self.dpy, target, 0, NoEventMask, ctypes.byref(ev))
        self.x.XFlush(self.dpy)

    def answer_selection(self, req):
        reply = XEvent()
        reply.xselection.type = SelectionNotify
        reply.xselection.display = self.dpy
        reply.xselection.requestor = req.requestor
        reply.xselection.selection = req.selection
        reply.xselection.target = req.target
        reply.xselection.time = req.time
        reply.xselection.property = 0
        if req.selection == self.a["XdndSelection"] and req.target == self.a["text/uri-list"] and req.property:
            self.x.XChangeProperty(self.dpy, req.requestor, req.property, req.target, 8, PropModeReplace,
                                   self.payload, len(self.payload))
            reply.xselection.property = req.property
        self.x.XSendEvent(self.dpy, req.requestor, 0, NoEventMask, ctypes.byref(reply))
        self.x.XFlush(self.dpy)

    def pump_until(self, kind, timeout):
        """Serves selection requests until a client message `kind` arrives."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.x.XPending(self.dpy):
                time.sleep(0.01)
                continue
            ev = XEvent()
            self.x.XNextEvent(self.dpy, ctypes.byref(ev))
            if ev.type == SelectionRequest:
                self.answer_selection(ev.xselectionrequest)
            elif ev.type == ClientMessage and ev.xclient.message_type == self.a[kind]:
                return ev.xclient
        return None


def drop(display, x, y, paths, timeout=30):
    """Drags `paths` from nowhere and drops them at root point (x, y)."""
    s = _Source(display)
    try:
        target = s.target_at(x, y)
        if not target:
            raise DropError("no window at %d,%d accepts drops" % (x, y))
        window, their_version = target
        version = min(XDND_VERSION, their_version)
        s.payload = "".join(file_uri(p) + "\r\n" for p in paths).encode("ascii")
        s.x.XSetSelectionOwner(s.dpy, s.a["XdndSelection"], s.window, CurrentTime)
        s.send(window, "XdndEnter", s.window, version << 24, s.a["text/uri-list"], 0, 0)
        s.send(window, "XdndPosition", s.window, 0, (x << 16) | y, CurrentTime, s.a["XdndActionCopy"])
        status = s.pump_until("XdndStatus", timeout)
        if status is None:
            raise DropError("no XdndStatus from the target")
        if not status.l[1] & 1:
            s.send(window, "XdndLeave", s.window, 0, 0, 0, 0)
            raise DropError("the target refused the drop")
        s.send(window, "XdndDrop", s.window, 0, CurrentTime, 0, 0)
        if s.pump_until("XdndFinished", timeout) is None:
            raise DropError("no XdndFinished from the target")
    finally:
        s.close()


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    try:
        drop(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:])
    except DropError as e:
        print("drop failed:", e, file=sys.stderr)
        sys.exit(1)
