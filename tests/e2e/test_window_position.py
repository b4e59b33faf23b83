"""The stored window position on a desktop whose work area does not start at
the screen's origin (a taskbar 40 pixels high at the top): what is stored is
the restored window's screen origin, and a restart puts the window there
while its drag strip can be reached; a stored position out of reach opens at
the nearest one that is."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SCREEN_W, Session, check, run_cases  # noqa: E402

WM_COMMAND = 0x0111
DOCK_MESSAGE = 1125
TASKBAR = 40


def origin(s):
    w = s.find_window("ZORVANE")
    return w[1], w[2]


def wait_origin(s, expected, what):
    s.wait_for(lambda: origin(s) == expected, 30, "%s: the window at %s (now %s)" % (what, expected, origin(s)))


def stored(s):
    return s.probe("reg-get", "DisplayPositionX2"), s.probe("reg-get", "DisplayPositionY2")


def run_once(s, expected_start, act):
    """Starts ZORVANE, checks where it stands, lets `act` move it, minimises
    and closes it; returns the stored position."""
    proc = s.start_zorvane()
    win = s.wait_window("ZORVANE", 90)
    check(win[1:3] == expected_start, "started at %s, expected %s" % (win[1:3], expected_start))
    act(s, expected_start)
    # Closed while minimised: where it comes back to is what counts.
    s.probe("post", "ZORVANE", WM_COMMAND, 40013, 0)
    s.wait_for(lambda: s.probe("placement", "ZORVANE").split()[0] == "2", 30, "the window to minimise")
    s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
    return stored(s)


def drag(s, at):
    x, y = at[0] + 40, at[1] + 6
    s.xdotool("mousemove", x, y, "mousedown", 1)
    s.xdotool("mousemove", x + 25, y + 30)
    s.xdotool("mousemove", x + 50, y + 60)
    s.xdotool("mouseup", 1)
    wait_origin(s, (at[0] + 50, at[1] + 60), "dragged by the strip")


def dock_top_left(s, at):
    # Inside the taskbar's band: screen and workspace coordinates differ here.
    s.probe("post", "ZORVANE", DOCK_MESSAGE, 0, 0)
    wait_origin(s, (20, 20), "docked top left")


def test_round_trip_under_a_work_area_below_a_top_taskbar():
    with Session("window-position") as s:
        # Before any Wine process: Wine takes the work area from the root window.
        subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        "0, %d, %d, %d" % (TASKBAR, SCREEN_W, 1080 - TASKBAR)], env=s.env, check=True, timeout=60)
        s.start_sim()
        area = s.probe("workarea").split()
        check(area[:2] == ["0", str(TASKBAR)], "work area %s does not start at y %d" % (area, TASKBAR))
        s.probe("reg-set", "DisplayPositionX2", 300)
        s.probe("reg-set", "DisplayPositionY2", 200)
        # (what the run does, where it should start, what it should store);
        # docked at 20, 20 the strip lies under the taskbar, so the next run
        # opens just below it.
        cases = [(drag, (300, 200), ("350", "260")), (dock_top_left, (350, 260), ("20", "20")),
                 (lambda s, at: None, (20, 40), ("20", "40"))]
        for act, start_at, expected in cases:
            got = run_once(s, start_at, act)
            check(got == expected, "stored %s after a run from %s, expected %s" % (got, start_at, expected))


def test_position_out_of_reach_comes_back():
    # (stored origin, options, where the window opens): at least 64 pixels of
    # the 684-pixel strip (1368 at /z2, 36 high) inside the 1920 x 1080 screen.
    cases = [
        ((2500, 1500), (), (SCREEN_W - 64, 1080 - 18)),
        ((-2000, -2000), (), (64 - 684, 0)),
        ((-600, 300), (), (-600, 300)),
        ((SCREEN_W - 64, 1080 - 18), (), (SCREEN_W - 64, 1080 - 18)),
        ((SCREEN_W - 63, 500), (), (SCREEN_W - 64, 500)),
        ((1900, 1060), ("/z2",), (SCREEN_W - 64, 1080 - 36)),
    ]
    with Session("window-reach") as s:
        s.start_sim()
        for stored_at, options, expected in cases:
            s.probe("reg-set", "DisplayPositionX2", stored_at[0])
            s.probe("reg-set", "DisplayPositionY2", stored_at[1])
            proc = s.start_zorvane(*options)
            win = s.wait_window("ZORVANE", 90)
            check(win[1:3] == expected, "stored %s %s: opened at %s, expected %s"
                  % (stored_at, options, win[1:3], expected))
            s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
            check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
            got = stored(s)
            check(got == tuple(str(v) for v in expected), "stored %s after opening at %s" % (got, expected))


if __name__ == "__main__":
    run_cases([test_round_trip_under_a_work_area_below_a_top_taskbar, test_position_out_of_reach_comes_back])
