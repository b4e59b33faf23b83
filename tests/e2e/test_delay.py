"""The display delay (/d500): a step of the player shows on screen no
earlier than 500 ms after the player made it, and without the delay at once;
each within a second of when it is due. Times are the simulated player's own
log stamps and the capture times of the screenshots, so a slow machine can
only make a check wait longer, never pass or fail it wrongly."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402
from test_display import SETTLED, render  # noqa: E402

SCENARIO = "delay_step.scn"
SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")
ORIGIN = 16
PANEL_X, PANEL_W, PANEL_H = 2 * 342, 232, 700  # the status panel beside two units
WM_COMMAND = 0x0111
DUE_WITHIN = 1.0  # s after the step is due on screen


def panel(image, x=0, y=0):
    return image.crop_rows(x + PANEL_X, y, PANEL_W, PANEL_H)


def watch_step(delay_ms, args):
    with Session("delay-%d" % delay_ms) as s:
        before = panel(render(s, "before", SCENARIO, 2, "--frames", 3))  # the scenario at 0..64 ms
        after = panel(render(s, "after", SCENARIO, 2, "--frames", SETTLED))
        check(before != after, "the scenario's step does not show in the status panel")
        log, start = s.path("sim.log"), s.path("start-the-scenario")
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, SCENARIO)),
                    "--scenario-start", s.to_windows_path(start), "--log", s.to_windows_path(log))
        proc = s.start_zorvane(*args)
        s.wait_window("ZORVANE", 90)

        def grab():
            """(True after the step, False before it, None for neither: a
            capture may catch the window while it is still being drawn, at
            start-up or in the middle of a frame), and the capture's times."""
            image, begun, ended = s.grab(ORIGIN + PANEL_X, ORIGIN, PANEL_W, PANEL_H)
            shown = image.crop_rows(0, 0, PANEL_W, PANEL_H)
            state = True if shown == after else False if shown == before else None
            return state, begun, ended

        s.wait_for(lambda: grab()[0] is False, 60, "the status panel before the step")
        open(start, "w").close()
        seen = []  # (shows the step, capture began, capture ended), whole states only

        def stepped():
            shot = grab()
            if shot[0] is None:
                return False
            seen.append(shot)
            steps = simlog.steps(simlog.read(log))
            return seen[-1][0] and steps

        step = s.wait_for(stepped, 60, "the step on screen")[0]
        check(step["steps"] == 2, "the sim logged %s" % step)
        made = step["unixms"] / 1000.0
        due = made + delay_ms / 1000.0
        for shows, begun, ended in seen:
            # A capture that ended before the step was due must not hold it.
            check(not (shows and ended < due), "the step showed %.0f ms after the player made it, before the %d ms"
                  " delay" % ((ended - made) * 1000, delay_ms))
            # One that began a second after it was due must hold it.
            check(shows or begun <= due + DUE_WITHIN, "the step was still not shown %.0f ms after the player made it"
                  % ((begun - made) * 1000))
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")
        return s.probe("reg-get", "DisplayDelay", check_rc=False)


def test_step_shows_at_once_without_a_delay():
    check(watch_step(0, []) is None, "DisplayDelay was stored without the option")


def test_step_shows_half_a_second_later_with_d500():
    check(watch_step(500, ["/d500"]) == "500", "DisplayDelay was not stored at close")


if __name__ == "__main__":
    run_cases([test_step_shows_at_once_without_a_delay, test_step_shows_half_a_second_later_with_d500])
