"""The live display against a running, misbehaving or vanishing player:
ZORVANE keeps drawing, keeps answering and ends cleanly with exit code 0."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402

WM_NULL = 0x0000
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
CMD_CLOSE = 40011


def window_pixels(s, win):
    _, x, y, w, h = win[:5]
    return s.screenshot("shot.png").crop_rows(x, y, w, h)


def wait_display_change(s, proc, win, what):
    """Waits until the window's picture differs from how it looks now."""
    before = window_pixels(s, win)

    def changed():
        check(proc.poll() is None, "ZORVANE ended (exit %s) while %s" % (proc.poll(), what))
        return window_pixels(s, win) != before

    s.wait_for(changed, 60, "the display to change while %s" % what)


def keep_watching(s, proc, win, seconds, what):
    """Watches the display change again and again for `seconds`."""
    end = time.time() + seconds
    changes = 0
    while time.time() < end:
        wait_display_change(s, proc, win, what)
        changes += 1
    return changes


def check_responds(s):
    # A hung window procedure would leave zprobe's SendMessage blocked.
    check(s.probe("send", "ZORVANE", WM_NULL, 0, 0) == "0", "the window did not answer WM_NULL")


def start_display(s, *args):
    proc = s.start_zorvane(*args)
    win = s.wait_window("ZORVANE", 90)
    return proc, win


def close_display(s, proc, message=WM_COMMAND, wparam=CMD_CLOSE):
    s.probe("post", "ZORVANE", message, wparam, 0)
    rc = s.wait_exit(proc, 60)
    check(rc == 0, "ZORVANE exited with %s on close" % rc)
    check(s.find_window("ZORVANE") is None, "the window outlived the process")


def speed_mode(name, args, close_message, close_wparam):
    with Session("engine-" + name) as s:
        s.start_sim()
        proc, win = start_display(s, *args)
        changes = keep_watching(s, proc, win, 60, "playing in %s mode" % name)
        check(changes >= 10, "the display changed only %d times in a minute" % changes)
        check_responds(s)
        close_display(s, proc, close_message, close_wparam)


def test_normal_mode_for_a_minute_then_close_command():
    speed_mode("normal", [], WM_COMMAND, CMD_CLOSE)


def test_high_speed_mode_for_a_minute_then_window_close():
    speed_mode("high-speed", ["/h"], WM_CLOSE, 0)


def test_player_holding_its_mutex_forever():
    with Session("engine-hold-mutex") as s:
        s.start_sim("--hold-mutex")
        proc, win = start_display(s)
        keep_watching(s, proc, win, 5, "the player holds its mutex")
        check_responds(s)
        close_display(s, proc)


def test_player_exiting_mid_run():
    with Session("engine-exit") as s:
        sim = s.start_sim("--exit-after", 20000)
        proc, win = start_display(s)
        check(sim.poll() is None, "the player ended before ZORVANE was up; raise --exit-after")
        wait_display_change(s, proc, win, "the player still runs")
        s.wait_exit(sim, 60)
        # Ticks go on against the area ZORVANE still holds open, without a mutex.
        for _ in range(3):
            check_responds(s)
            check(proc.poll() is None, "ZORVANE ended after the player exited")
        close_display(s, proc)


def areas_outside_input():
    # (name, sim switches, ZORVANE args). Each would make an unbounded copy
    # read past the readable view: a view of whole pages that ends inside the
    # records, records 4294967000 bytes on, records over uncommitted pages.
    return [
        ("short-mapping", ["--short-mapping", 6000, "--records-offset", 6000], ["/4"]),
        ("huge-records-offset", ["--records-offset", 4294967000], ["/4"]),
        ("reserve-only", ["--reserve-only", "--records-offset", 2048], ["/4"]),
    ]


def test_short_or_strange_work_areas():
    for name, switches, args in areas_outside_input():
        with Session("engine-" + name) as s:
            s.start_sim(*switches)
            proc, win = start_display(s, *args)
            # The header still lies inside, so the play time keeps moving.
            keep_watching(s, proc, win, 5, "the work area is " + name)
            check_responds(s)
            close_display(s, proc)


if __name__ == "__main__":
    run_cases([
        test_player_holding_its_mutex_forever,
        test_player_exiting_mid_run,
        test_short_or_strange_work_areas,
        test_normal_mode_for_a_minute_then_close_command,
        test_high_speed_mode_for_a_minute_then_window_close,
    ])
