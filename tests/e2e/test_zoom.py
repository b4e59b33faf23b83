"""The zoomed display (/z2): the window equals the reference renderer's
picture at the same zoom, also after a repaint and a unit change; buttons,
the channel menu and the drag strip answer at zoomed coordinates; the zoom
is stored at close and used at the next start."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402
from test_controls_menu import TOGGLE, Menu, mask_sets, masks, popups  # noqa: E402
from test_display import SETTLED, AFTER, render, window_matches  # noqa: E402
from test_window import drag, origin, wait_origin  # noqa: E402

SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")
SCREEN = (2560, 1600)  # a 2-unit window at /z2 is 1832 x 1400
Z = 2
ORIGIN = 16
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112
SC_MINIMIZE, SC_RESTORE = 0xF020, 0xF120
ONE_UNIT_MORE = 1007


def screen_point(x, y):
    """Screen point of display pixel (x, y), the window at ORIGIN: the middle of its block."""
    return ORIGIN + Z * x + Z // 2, ORIGIN + Z * y + Z // 2


def test_zoomed_picture_and_stored_zoom():
    with Session("zoom-picture", SCREEN) as s:
        idle = "display_idle.scn"
        full = render(s, "full", idle, 2, "--zoom", Z, "--frames", SETTLED)
        repainted = render(s, "repainted", idle, 2, "--zoom", Z, "--frames", SETTLED + AFTER, "--repaint-at", SETTLED)
        three = render(s, "three", idle, 3, "--zoom", Z, "--frames", SETTLED)
        # After a unit change the units shown before were repainted (what draws
        # only on change shows the background, as after any repaint); the new
        # unit draws from scratch, as at a fresh start.
        repainted3 = render(s, "repainted3", idle, 3, "--zoom", Z, "--frames", SETTLED + AFTER,
                            "--repaint-at", SETTLED)
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, idle)))
        proc = s.start_zorvane("/z2")
        win = s.wait_window("ZORVANE", 90)
        check(win[1:5] == (ORIGIN, ORIGIN, Z * 916, Z * 700), "window %s at /z2" % (win[1:5],))
        window_matches(s, win, full, "the settled picture at /z2")

        s.probe("post", "ZORVANE", WM_SYSCOMMAND, SC_MINIMIZE, 0)
        s.wait_for(lambda: s.probe("placement", "ZORVANE").split()[0] == "2", 30, "the window to minimise")
        s.probe("post", "ZORVANE", WM_SYSCOMMAND, SC_RESTORE, 0)
        win = s.wait_window("ZORVANE", 30)
        window_matches(s, win, repainted, "the picture at /z2 after a restore")

        s.probe("post", "ZORVANE", WM_COMMAND, ONE_UNIT_MORE, 0)
        s.wait_for(lambda: (s.find_window("ZORVANE") or [0] * 7)[3:5] == (Z * 1258, Z * 700), 60,
                   "the window to grow to three zoomed units")
        win = s.wait_window("ZORVANE", 30)
        old_units = Z * 2 * 342

        def whole():
            shot = s.screenshot("shot.png")
            return (shot.region_equals(ORIGIN, ORIGIN, repainted3, 0, 0, old_units, Z * 700)
                    and shot.region_equals(ORIGIN + old_units, ORIGIN, three, old_units, 0, three.width - old_units,
                                           Z * 700))

        s.wait_for(whole, 60, "the whole three-unit picture at /z2")

        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
        check(s.probe("reg-get", "Zoom", check_rc=False) == "2", "Zoom was not stored at close")

        # The next start without the option is zoomed by the stored value.
        proc = s.start_zorvane()
        win = s.wait_window("ZORVANE", 90)
        check(win[3:5] == (Z * 1258, Z * 700), "window %s after a restart with Zoom stored" % (win[3:5],))
        window_matches(s, win, three, "the stored zoom's picture")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


def test_mouse_at_zoomed_coordinates():
    with Session("zoom-mouse", SCREEN) as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        proc = s.start_zorvane("/z2")
        s.wait_window("ZORVANE", 90)

        # PLAY: display x 697..749, y 75..90 beside the two units.
        s.xdotool("mousemove", *screen_point(697 + 26, 83), "click", 1)
        s.wait_for(lambda: [(e["cmd"], e["arg"]) for e in simlog.shorts(simlog.read(log))] == [(2, 0)], 30,
                   "the play command from a click on the zoomed PLAY button")

        # The channel menu opens where the press was, for the row under it.
        x, y = screen_point(342 + 9 + 100, 19 + 35 * 5 + 17)  # channel 21
        s.xdotool("mousemove", x, y, "click", 3)
        rect = s.wait_for(lambda: popups(s), 30, "the channel menu to open")
        check(rect[:2] == [x, y], "the menu opened at %s, expected at the press %s" % (rect[:2], (x, y)))
        menu = Menu(s, rect)
        s.xdotool("mousemove", *menu.centre(TOGGLE), "click", 1)
        s.wait_for(lambda: popups(s) is None, 30, "the menu to close")
        got = s.wait_for(lambda: mask_sets(log), 30, "the mask set of the menu")
        check(got == [masks(21)], "the menu toggled %s, expected channel 21" % [m.hex() for m in got])

        # The strip's last display row drags; the row below it does not.
        ox, oy = origin(s)
        drag(s, ox + Z * 683 + 1, oy + Z * 17 + 1, 120, 70)
        wait_origin(s, (ox + 120, oy + 70), "dragged by the zoomed strip's last row")
        ox, oy = ox + 120, oy + 70
        drag(s, ox + 300, oy + Z * 18, 300, 300)
        drag(s, ox + Z * 684, oy + 5, 300, 300)
        drag(s, ox + 3, oy + 3, -50, -40)
        wait_origin(s, (ox - 50, oy - 40), "dragged by the corner after two presses off the strip")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


if __name__ == "__main__":
    run_cases([test_zoomed_picture_and_stored_zoom, test_mouse_at_zoomed_coordinates])
