"""Dragging and the mouse capture: the window still drags by its top strip
after a button has lit and been repainted, and a drag whose capture is taken
away ends there, giving the class cursor back."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402
from test_controls import BUTTON_BMP, BUTTONS, FADE, MORE, PLAY, read_bmp, sheet_image  # noqa: E402

WM_CANCELMODE = 0x001F
WM_COMMAND = 0x0111
ROWS = read_bmp(BUTTON_BMP)


def start(s):
    s.start_sim()
    proc = s.start_zorvane()
    win = s.wait_window("ZORVANE", 90)
    return proc, (win[1], win[2])


def origin(s):
    w = s.find_window("ZORVANE")
    return w[1], w[2]


def wait_origin(s, expected, what):
    s.wait_for(lambda: origin(s) == expected, 30, "%s: the window at %s (now %s)" % (what, expected, origin(s)))


def button_centre(index, units, at):
    _, w, h, offset, top = BUTTONS[index]
    return at[0] + units * 342 + offset + w // 2, at[1] + top + h // 2


def wait_button(s, index, units, at, state, what):
    """Waits until button `index` of a window at `at` shows its image of `state`."""
    _, w, h, offset, top = BUTTONS[index]
    want = sheet_image(ROWS, index, state)
    s.wait_for(lambda: s.screenshot("shot.png").crop_rows(at[0] + units * 342 + offset, at[1] + top, w, h) == want,
               30, what)


def drag_strip(s, at, dx, dy, what):
    """Drags by a point of the strip and waits for the window to follow."""
    x, y = at[0] + 40, at[1] + 6
    s.xdotool("mousemove", x, y, "mousedown", 1)
    s.xdotool("mousemove", x + dx // 2, y + dy // 2)
    s.xdotool("mousemove", x + dx, y + dy)
    s.xdotool("mouseup", 1)
    moved = (at[0] + dx, at[1] + dy)
    wait_origin(s, moved, what)
    return moved


def close(s, proc):
    s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


def test_drag_after_a_lit_button_was_repainted():
    # (how the lit button's window gets repainted, units afterwards)
    def unit_more(s, at):
        s.xdotool("mousemove", *button_centre(MORE, 2, at))
        s.xdotool("click", 1)
        # The more button drawn at its new place proves the repaint; the
        # cursor now stands over the strip of the third unit.
        wait_button(s, MORE, 3, at, 0, "the unit-more button drawn normal after the resize")
        return 3

    def redraw_under_play(s, at):
        s.xdotool("mousemove", *button_centre(PLAY, 2, at))
        wait_button(s, PLAY, 2, at, 1, "play to light up under the cursor")
        s.probe("redraw", "ZORVANE")
        wait_button(s, PLAY, 2, at, 0, "play drawn normal by the repaint")
        return 2

    for how in (unit_more, redraw_under_play):
        with Session("window-capture-" + how.__name__.replace("_", "-")) as s:
            proc, at = start(s)
            units = how(s, at)
            at = drag_strip(s, at, 120, 90, "dragged by the strip after %s" % how.__name__)
            # The buttons still light up and unlight as before.
            s.xdotool("mousemove", *button_centre(FADE, units, at))
            wait_button(s, FADE, units, at, 1, "fade to light up after the drag")
            s.xdotool("mousemove", at[0] + 100, at[1] + 300)
            wait_button(s, FADE, units, at, 0, "fade normal once the cursor left it")
            drag_strip(s, at, -60, 40, "dragged again after %s" % how.__name__)
            close(s, proc)


def test_a_capture_lost_mid_drag_ends_the_drag():
    with Session("window-capture-lost") as s:
        proc, at = start(s)
        # The class cursor as the window shows it over its rows, before any drag.
        s.xdotool("mousemove", at[0] + 200, at[1] + 300)
        arrow = s.wait_for(lambda: (lambda c: c if c not in ("0", None) else None)(s.probe("cursor")), 30,
                           "a cursor shown over the window")

        x, y = at[0] + 40, at[1] + 6
        s.xdotool("mousemove", x, y, "mousedown", 1)
        s.xdotool("mousemove", x + 30, y + 20)
        wait_origin(s, (at[0] + 30, at[1] + 20), "the drag under way")
        at = (at[0] + 30, at[1] + 20)
        check(s.probe("cursor") != arrow, "the four-way arrow is not shown while dragging")

        # The system takes the capture (as when a dialog comes up); the button
        # is then released where the window does not hear it.
        s.probe("send", "ZORVANE", WM_CANCELMODE, 0, 0)
        s.xdotool("mousemove", 1700, 1000)
        s.xdotool("mouseup", 1)

        # Moves with no button held: the window stays, and they are hover
        # tracking again (play lights up only if no drag is under way).
        for px, py in ((at[0] + 100, at[1] + 200), (at[0] + 300, at[1] + 400), (at[0] + 500, at[1] + 100)):
            s.xdotool("mousemove", px, py)
        s.xdotool("mousemove", *button_centre(PLAY, 2, at))
        wait_button(s, PLAY, 2, at, 1, "play to light up after the lost capture")
        check(origin(s) == at, "the window followed the cursor with no button held: %s" % (origin(s),))
        check(s.probe("cursor") == arrow, "the class cursor is not the arrow after the lost capture")

        # A later drag gives the arrow back too, not the four-way arrow.
        at = drag_strip(s, at, 80, 50, "a drag after the lost capture")
        s.xdotool("mousemove", at[0] + 200, at[1] + 300)
        s.xdotool("mousemove", *button_centre(PLAY, 2, at))
        wait_button(s, PLAY, 2, at, 1, "play to light up after the later drag")
        check(s.probe("cursor") == arrow, "the class cursor is not the arrow after the later drag")
        close(s, proc)


if __name__ == "__main__":
    run_cases([test_drag_after_a_lit_button_was_repainted, test_a_capture_lost_mid_drag_ends_the_drag])
