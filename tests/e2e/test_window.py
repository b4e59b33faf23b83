"""The window as a whole: dragged by its top strip and not by the status
panel, docked by another program's message, and closed or minimised by
commands another program sends."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402

WM_COMMAND = 0x0111
DOCK_MESSAGE = 1125
WIDTH = 916  # two units


def start(s):
    s.start_sim()
    proc = s.start_zorvane()
    return proc, s.wait_window("ZORVANE", 90)


def origin(s):
    w = s.find_window("ZORVANE")
    return w[1], w[2]


def wait_origin(s, expected, what):
    s.wait_for(lambda: origin(s) == expected, 30, "%s: the window at %s (now %s)" % (what, expected, origin(s)))


def drag(s, x, y, dx, dy):
    s.xdotool("mousemove", x, y, "mousedown", 1)
    s.xdotool("mousemove", x + dx // 2, y + dy // 2)
    s.xdotool("mousemove", x + dx, y + dy)
    s.xdotool("mouseup", 1)


def test_drag_by_the_top_strip_only():
    with Session("window-drag") as s:
        proc, win = start(s)
        x0, y0 = win[1], win[2]
        # The strip's corner and its last pixel row start a drag.
        drag(s, x0, y0, 200, 150)
        wait_origin(s, (x0 + 200, y0 + 150), "dragged by the strip's corner")
        x0, y0 = x0 + 200, y0 + 150
        drag(s, x0 + 683, y0 + 17, -150, -100)
        wait_origin(s, (x0 - 150, y0 - 100), "dragged by the strip's last pixel")
        x0, y0 = x0 - 150, y0 - 100

        # Below the strip, or over the status panel's top: no drag. A drag
        # by the strip afterwards proves the presses were handled.
        drag(s, x0 + 100, y0 + 18, 300, 300)
        drag(s, x0 + 684 + 20, y0 + 5, 300, 300)
        drag(s, x0 + 10, y0 + 2, 5, 7)
        wait_origin(s, (x0 + 5, y0 + 7), "dragged by the strip after two presses elsewhere")

        # Off the screen's left edge is allowed.
        x0, y0 = x0 + 5, y0 + 7
        drag(s, x0 + 600, y0 + 5, -400, 0)
        wait_origin(s, (x0 - 400, y0), "dragged partly off the screen")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
        stored = (s.probe("reg-get", "DisplayPositionX2"), s.probe("reg-get", "DisplayPositionY2"))
        check(stored == (str(x0 - 400), str(y0)), "stored position %s after the drags" % (stored,))


def test_docking_positions():
    sw, sh = (int(v) for v in "1920 1080".split())
    free = sw - WIDTH
    # (position, origin); 9 and -1 behave as 3.
    cases = [(0, (20, 20)), (1, (free // 2, 20)), (2, (free, 20)), (3, (20, sh - 700)),
             (4, (free // 2, sh - 700)), (5, (free, sh - 700)), (0, (20, 20)), (9, (20, sh - 700)),
             (1, (free // 2, 20)), (0xFFFFFFFF, (20, sh - 700))]
    with Session("window-dock") as s:
        proc, _ = start(s)
        check(s.probe("screen") == "%d %d" % (sw, sh), "unexpected screen size %s" % s.probe("screen"))
        for position, expected in cases:
            s.probe("post", "ZORVANE", DOCK_MESSAGE, 0, position)
            wait_origin(s, expected, "docking position %d" % position)
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


def test_commands_from_another_program():
    with Session("window-commands") as s:
        proc, win = start(s)
        s.probe("post", "ZORVANE", DOCK_MESSAGE, 0, 4)
        wait_origin(s, (502, 380), "docked bottom centre")
        s.probe("post", "ZORVANE", WM_COMMAND, 40013, 0)
        s.wait_for(lambda: s.probe("placement", "ZORVANE").split()[0] == "2", 30, "40013 to minimise the window")
        # Closed while minimised: the restored position is the one kept.
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0 on 40011")
        check(s.find_window("ZORVANE") is None, "the window outlived the process")
        stored = (s.probe("reg-get", "DisplayPositionX2"), s.probe("reg-get", "DisplayPositionY2"))
        check(stored == ("502", "380"), "stored position %s, expected the restored one" % (stored,))


if __name__ == "__main__":
    run_cases([test_drag_by_the_top_strip_only, test_docking_positions, test_commands_from_another_program])
