"""The running display equals the reference renderer's picture of the same
scenario, pixel for pixel over the whole window, once meters and histories
have settled; it is whole again after a repaint; and the demo song visibly
plays."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOST_DIR, SOURCE_DIR, Image, Session, check, run_cases  # noqa: E402

SCENARIOS = os.path.join(SOURCE_DIR, "tests", "e2e", "scenarios")
WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
SC_RESTORE = 0xF120
SETTLED = 120   # frames after which every history column and meter is still
AFTER = 10      # frames drawn after a repaint


def render(s, name, scenario, units, *extra):
    out = s.path(name + ".png")
    args = [os.path.join(HOST_DIR, "refrender"), "--scenario", os.path.join(SCENARIOS, scenario),
            "--units", str(units), "--out", out] + [str(a) for a in extra]
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    check(r.returncode == 0, "refrender failed: %s" % r.stdout.decode(errors="replace"))
    return Image(out)


def window_matches(s, win, ref, what, timeout=60):
    """Waits until the window shows `ref` exactly; reports the last difference."""
    _, x, y, w, h = win[:5]
    check((w, h) == (ref.width, ref.height), "window is %dx%d, reference %dx%d" % (w, h, ref.width, ref.height))
    last = []

    def same():
        count, first = s.screenshot("shot.png").diff_count(x, y, ref)
        last[:] = [count, first[:5]]
        return count == 0

    try:
        s.wait_for(same, timeout, what)
    except AssertionError:
        raise AssertionError("%s: %d pixels differ, first (x, y, shown, expected): %s" % (what, last[0], last[1]))


def held_still(name, scenario, units, zorvane_args, refrender_args=(), stored_units=None, cover=False):
    with Session("display-" + name) as s:
        full = render(s, "full", scenario, units, "--frames", SETTLED, *refrender_args)
        repainted = render(s, "repainted", scenario, units, "--frames", SETTLED + AFTER,
                           "--repaint-at", SETTLED, *refrender_args)
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, scenario)))
        if stored_units is not None:
            s.probe("reg-set", "KeyboardUnits", stored_units)
        s.start_zorvane(*zorvane_args)
        win = s.wait_window("ZORVANE", 90)
        window_matches(s, win, full, "the settled picture of %s" % scenario)

        # Minimise and restore: the background comes back, every widget is
        # redrawn, and what only draws on change (history, meter, pitch
        # marker) keeps the background's empty look.
        s.probe("post", "ZORVANE", WM_SYSCOMMAND, SC_MINIMIZE, 0)
        s.wait_for(lambda: s.probe("placement", "ZORVANE").split()[0] == "2", 30, "the window to minimise")
        s.probe("post", "ZORVANE", WM_SYSCOMMAND, SC_RESTORE, 0)
        win = s.wait_window("ZORVANE", 30)
        window_matches(s, win, repainted, "the picture after a restore")
        if cover:
            covered_then_uncovered(s, win, repainted)


def covered_then_uncovered(s, win, repainted):
    # Another program's window over part of the display, then gone: the
    # uncovered part is painted again and the picture is whole.
    editor = s.wine("notepad")
    other = s.wait_window("Notepad", 60)
    _, x, y, w, h = win[:5]
    _, ox, oy, ow, oh = other[:5]
    check(ox < x + w and x < ox + ow and oy < y + h and y < oy + oh, "the editor window does not overlap the display")
    s.wait_for(lambda: s.screenshot("shot.png").diff_count(x, y, repainted, 1)[0] > 0, 30, "the editor to show")
    editor.kill()
    s.wait_for(lambda: s.find_window("Notepad") is None, 60, "the editor window to go")
    window_matches(s, win, repainted, "the picture after another window passed over it")


def test_idle_player_every_channel_unused():
    held_still("idle", "display_idle.scn", 2, [], cover=True)


def test_busy_player_on_four_units():
    held_still("busy", "display_busy.scn", 4, ["/4"])


def test_alternate_keyboard_on_one_unit():
    held_still("alt", "display_alt.scn", 1, ["/c"], ["--alt"], stored_units=1)


def test_demo_song_visibly_plays():
    with Session("display-demo") as s:
        s.start_sim()
        s.start_zorvane()
        win = s.wait_window("ZORVANE", 90)
        _, x, y, w, h = win[:5]
        rows_w = w - 232

        def parts():
            shot = s.screenshot("shot.png")
            return shot.crop_rows(x, y, rows_w, h), shot.crop_rows(x + rows_w, y, 232, h)

        rows, panel = parts()
        for what, index, before in (("rows", 0, rows), ("status panel", 1, panel)):
            s.wait_for(lambda: parts()[index] != before, 30, "the %s to change while the demo plays" % what)


if __name__ == "__main__":
    run_cases([test_idle_player_every_channel_unused, test_busy_player_on_four_units,
               test_alternate_keyboard_on_one_unit, test_demo_song_visibly_plays])
