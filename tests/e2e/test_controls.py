"""The nine buttons under real mouse input: their hover and pressed images,
the transport commands reaching the player, the unit buttons resizing a whole
picture, minimise, and close saving the settings."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import HOST_DIR, SOURCE_DIR, Image, Session, check, run_cases  # noqa: E402

SCENARIO = os.path.join(SOURCE_DIR, "tests", "e2e", "scenarios", "display_busy.scn")
BUTTON_BMP = os.path.join(SOURCE_DIR, "assets", "generated", "button_image.bmp")
ORIGIN = 16  # the default window position
SETTLED = 120

# index: (source x, width, height, offset from the status panel, top)
BUTTONS = {
    0: (52, 40, 12, 181, 1), 1: (26, 26, 12, 155, 1), 2: (118, 26, 12, 129, 1), 3: (92, 26, 12, 103, 1),
    4: (0, 26, 12, 77, 1), 5: (144, 53, 16, 13, 75), 6: (198, 45, 16, 66, 75), 7: (244, 54, 16, 111, 75),
    8: (299, 53, 16, 165, 75),
}
CLOSE, MINIMISE, MORE, FEWER, ABOUT, PLAY, STOP, PAUSE, FADE = range(9)


def button_rect(index, units):
    """Screen rectangle (x, y, w, h) of a button with the window at ORIGIN."""
    _, w, h, offset, top = BUTTONS[index]
    return ORIGIN + units * 342 + offset, ORIGIN + top, w, h


def button_centre(index, units):
    x, y, w, h = button_rect(index, units)
    return x + w // 2, y + h // 2


def read_bmp(path):
    """Rows of (r, g, b) of an uncompressed 8/24/32-bit BMP, top row first."""
    data = open(path, "rb").read()
    check(data[:2] == b"BM", "%s is not a BMP" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    _, width, height, _, bits, compression, _, _, _, used = struct.unpack_from("<IiiHHIIiiI", data, 14)
    check(compression == 0 and bits in (8, 24, 32), "unsupported BMP in %s" % path)
    palette = []
    if bits == 8:
        count = used or 256
        base = 14 + struct.unpack_from("<I", data, 14)[0]
        palette = [tuple(data[base + 4 * i + 2 - c] for c in range(3)) for i in range(count)]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = y if height < 0 else abs(height) - 1 - y
        line = data[offset + src * stride:offset + src * stride + stride]
        if bits == 8:
            rows.append([palette[v] for v in line[:width]])
        else:
            step = bits // 8
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, width * step, step)])
    return rows


def sheet_image(rows, index, state):
    sx, w, h, _, _ = BUTTONS[index]
    return [bytes(c for px in rows[16 * state + y][sx:sx + w] for c in px) for y in range(h)]


def shows(s, index, units, expected):
    x, y, w, h = button_rect(index, units)
    return s.screenshot("shot.png").crop_rows(x, y, w, h) == expected


def start(s, *args):
    log = s.path("sim.log")
    s.start_sim("--scenario", s.to_windows_path(SCENARIO), "--log", s.to_windows_path(log))
    proc = s.start_zorvane(*args)
    win = s.wait_window("ZORVANE", 90)
    check(win[1:3] == (ORIGIN, ORIGIN), "window at %s, expected the default origin" % (win[1:3],))
    return log, proc


def wait_shorts(s, log, count, what):
    return s.wait_for(lambda: len(simlog.shorts(simlog.read(log))) >= count and simlog.shorts(simlog.read(log)),
                      30, what)


def test_hover_and_pressed_images():
    rows = read_bmp(BUTTON_BMP)
    with Session("controls-images") as s:
        start(s)
        for index in (CLOSE, ABOUT, PLAY, FADE):
            x, y = button_centre(index, 2)
            s.xdotool("mousemove", x, y)
            s.wait_for(lambda: shows(s, index, 2, sheet_image(rows, index, 1)), 30,
                       "button %d to light up under the cursor" % index)
            s.xdotool("mousedown", 1)
            s.wait_for(lambda: shows(s, index, 2, sheet_image(rows, index, 2)), 30,
                       "button %d to show itself pressed" % index)
            # Off the button with the mouse held: drawn normal at once.
            s.xdotool("mousemove", x, ORIGIN + 300)
            s.wait_for(lambda: shows(s, index, 2, sheet_image(rows, index, 0)), 30,
                       "button %d to go back to normal when the cursor leaves" % index)
            s.xdotool("mouseup", 1)
            # Lit, then the cursor leaves the window altogether: normal again.
            s.xdotool("mousemove", x, y)
            s.wait_for(lambda: shows(s, index, 2, sheet_image(rows, index, 1)), 30,
                       "button %d to light up again" % index)
            s.xdotool("mousemove", 1500, 900)
            s.wait_for(lambda: shows(s, index, 2, sheet_image(rows, index, 0)), 30,
                       "button %d to go back to normal when the cursor leaves the window" % index)
        # A repaint shows every button normal, even the one under the cursor.
        x, y = button_centre(STOP, 2)
        s.xdotool("mousemove", x, y)
        s.wait_for(lambda: shows(s, STOP, 2, sheet_image(rows, STOP, 1)), 30, "stop to light up")
        s.probe("send", "ZORVANE", 0x0112, 0xF020, 0)  # SC_MINIMIZE
        s.probe("send", "ZORVANE", 0x0112, 0xF120, 0)  # SC_RESTORE
        s.wait_for(lambda: shows(s, STOP, 2, sheet_image(rows, STOP, 0)), 30, "stop normal after the repaint")
        s.xdotool("mousemove", x + 1, y)
        s.wait_for(lambda: shows(s, STOP, 2, sheet_image(rows, STOP, 1)), 30, "stop lit again at the next move")


def test_transport_buttons_reach_the_player():
    with Session("controls-transport") as s:
        log, proc = start(s)
        for index in (PLAY, STOP, PAUSE, FADE):
            s.xdotool("mousemove", *button_centre(index, 2))
            s.xdotool("click", 1)
        got = [(e["cmd"], e["arg"]) for e in wait_shorts(s, log, 4, "four short commands")]
        check(got == [(2, 0), (3, 0), (4, 0), (5, 8)], "short commands %s" % got)

        # Press on play, leave it, release elsewhere: nothing. Press on an
        # empty spot, release on stop: stop.
        s.xdotool("mousemove", *button_centre(PLAY, 2))
        s.xdotool("mousedown", 1)
        s.xdotool("mousemove", ORIGIN + 720, ORIGIN + 300)
        s.xdotool("mouseup", 1)
        s.xdotool("mousedown", 1)
        s.xdotool("mousemove", *button_centre(STOP, 2))
        s.xdotool("mouseup", 1)
        got = [(e["cmd"], e["arg"]) for e in wait_shorts(s, log, 5, "the stop command")]
        check(got[4:] == [(3, 0)], "after the two held presses: %s" % got[4:])

        # A double-click on a button posts its command twice.
        s.xdotool("mousemove", *button_centre(PAUSE, 2))
        s.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        got = [(e["cmd"], e["arg"]) for e in wait_shorts(s, log, 7, "two pause commands")]
        check(got[5:] == [(4, 0), (4, 0)], "after the double-click: %s" % got[5:])
        s.probe("post", "ZORVANE", 0x0111, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


def render(s, units):
    out = s.path("ref-%d.png" % units)
    extra = ["--frames", str(SETTLED + 10), "--repaint-at", str(SETTLED)]
    r = subprocess.run([os.path.join(HOST_DIR, "refrender"), "--scenario", SCENARIO, "--units", str(units),
                        "--out", out] + extra, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    check(r.returncode == 0, "refrender failed: %s" % r.stdout.decode(errors="replace"))
    return Image(out)


def running_spans(y):
    """x ranges of one unit's line y (unit-relative) held by widgets with
    running state (pitch marker, history, attack meter): they show what they
    last changed to, so their look after a restart depends on timing."""
    if y >= 579:
        return [(0, 342)]
    if y < 19:
        return []
    top = 19 + 35 * ((y - 19) // 35)
    spans = [(9 + 288, 9 + 324)]
    if y - top in (12, 13):
        spans.append((9 + 5, 9 + 288))
    return spans


def units_match(shot, ref, units):
    for y in range(700):
        line = shot.crop_rows(ORIGIN, ORIGIN + y, units * 342, 1)[0]
        want = ref.crop_rows(0, y, units * 342, 1)[0]
        for u in range(units):
            x = 0
            for a, b in sorted(running_spans(y)) + [(342, 342)]:
                lo, hi = (u * 342 + x) * 3, (u * 342 + a) * 3
                if line[lo:hi] != want[lo:hi]:
                    return False
                x = b
    return True


def picture_whole(s, before, after):
    """After a change from `before` to `after` units every unit is drawn
    (apart from the widgets with running state) and the status panel sits
    whole at its new place."""
    ref = render(s, after)
    last = []

    def same():
        shot = s.screenshot("shot.png")
        last[:] = []
        if not units_match(shot, ref, after):
            last.append("the units")
        if not shot.region_equals(ORIGIN + after * 342, ORIGIN, ref, after * 342, 0, 232, 700):
            last.append("the status panel")
        return not last

    try:
        s.wait_for(same, 60, "the whole picture with %d units" % after)
    except AssertionError:
        raise AssertionError("%d units after %d: %s differ from the reference" % (after, before, " and ".join(last)))


def test_unit_buttons_minimise_and_close():
    with Session("controls-units") as s:
        _, proc = start(s)
        units = 2
        # (button, units after): past 4 and below 1 nothing changes.
        for index, after in ((MORE, 3), (MORE, 4), (MORE, 4), (FEWER, 3), (FEWER, 2), (FEWER, 1), (FEWER, 1),
                             (MORE, 2)):
            s.xdotool("mousemove", *button_centre(index, units))
            s.xdotool("click", 1)
            width = after * 342 + 232
            s.wait_for(lambda: (s.find_window("ZORVANE") or (0,) * 7)[3:5] == (width, 700), 60,
                       "the window to be %d wide" % width)
            win = s.find_window("ZORVANE")
            check(win[1:3] == (ORIGIN, ORIGIN) and win[6], "window after the change: %s" % (win,))
            if after != units and after in (1, 3, 4):
                picture_whole(s, units, after)
            units = after

        s.xdotool("mousemove", *button_centre(MINIMISE, units))
        s.xdotool("click", 1)
        s.wait_for(lambda: s.probe("placement", "ZORVANE").split()[0] == "2", 30, "the window to minimise")
        s.probe("send", "ZORVANE", 0x0112, 0xF120, 0)  # SC_RESTORE
        s.wait_window("ZORVANE", 30)

        s.xdotool("mousemove", *button_centre(CLOSE, units))
        s.xdotool("click", 1)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0 on the close button")
        stored = {n: s.probe("reg-get", n, check_rc=False) for n in ("KeyboardUnits", "DisplayPositionX2",
                                                                      "DisplayPositionY2")}
        check(stored == {"KeyboardUnits": "2", "DisplayPositionX2": "16", "DisplayPositionY2": "16"},
              "settings after close: %s" % stored)


if __name__ == "__main__":
    run_cases([test_hover_and_pressed_images, test_transport_buttons_reach_the_player,
               test_unit_buttons_minimise_and_close])
