"""A player that never answers, or answers late: every send gives up after its
time limit, the handshake then ends in the boot warning, a reply written into
ZORVANE's memory after it gave up does no harm, and an unanswered command
leaves the display working."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402
from test_controls import PLAY, button_centre  # noqa: E402
from test_startup import TITLE, WARNING_INFO, WARNING_PLAYER, wait_box  # noqa: E402
from test_window import drag, origin, wait_origin  # noqa: E402

WM_NULL, WM_COMMAND = 0x0000, 0x0111
GET_VERSION = 256
LATE_MS = 15000


def logged(log, kind):
    return simlog.of_kind(simlog.read(log), kind)


def test_unanswered_handshake_gives_the_warning():
    # (the request the player hangs on, the warning, its exit code)
    cases = [("version", WARNING_PLAYER, 1), ("layout", WARNING_INFO, 2)]
    with Session("hung-handshake") as s:
        for i, (request, warning, code) in enumerate(cases):
            log = s.path("sim-%d.log" % i)
            sim = s.start_sim("--log", s.to_windows_path(log), "--hang-on", request)
            proc = s.start_zorvane()
            text = wait_box(s, proc)
            check(warning in text.splitlines(), "%s: box shows %r, expected %r" % (request, text, warning))
            # The player hung inside the send and never returns from it.
            hangs = [e["request"] for e in logged(log, "HANG")]
            check(hangs == [request], "%s: the player logged hangs %s" % (request, hangs))
            check(s.find_window("ZORVANE") is None, "%s: a ZORVANE window exists beside the warning" % request)
            s.probe("msgbox-ok", TITLE)
            rc = s.wait_exit(proc, 60)
            check(rc == code, "%s: exit code %s after the warning, expected %d" % (request, rc, code))
            sim.kill()
            s.wait_exit(sim, 60)
            s.wait_for(lambda: s.find_window("KELTRA") is None, 60, "the player's window to go")


def test_late_reply_lands_after_the_warning():
    with Session("hung-late") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log), "--late-reply", "version", LATE_MS)
        proc = s.start_zorvane()
        text = wait_box(s, proc)
        check(WARNING_PLAYER in text.splitlines(), "box shows %r" % text)
        check(logged(log, "LATE-DONE") == [], "the reply came in time; the player was not late enough")

        done = s.wait_for(lambda: logged(log, "LATE-DONE"), 90, "the player's late write")
        check(done[0]["ok"] == 1, "the player could not write its late reply: %s" % done)
        # Written into ZORVANE's memory after it gave up: still alive, still
        # showing the warning, and it goes on to nothing.
        check(proc.poll() is None, "ZORVANE ended (exit %s) after the late write" % proc.poll())
        text = s.probe("msgbox", TITLE, check_rc=False)
        check(text is not None and WARNING_PLAYER in text.splitlines(), "after the late write the box shows %r" % text)
        check(s.find_window("ZORVANE") is None, "the late reply opened a window")
        s.probe("msgbox-ok", TITLE)
        check(s.wait_exit(proc, 60) == 1, "ZORVANE did not exit with 1 after the warning")
        codes = [r["code"] for r in simlog.requests(simlog.read(log))]
        check(codes == [GET_VERSION], "the player saw requests %s after the late reply" % codes)


def test_unanswered_play_leaves_the_display_working():
    with Session("hung-play") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log), "--hang-on", "play")
        proc = s.start_zorvane()
        win = s.wait_window("ZORVANE", 90)
        check(win[1:3] == (16, 16), "window at %s, expected the default origin" % (win[1:3],))
        s.xdotool("mousemove", *button_centre(PLAY, 2))
        s.xdotool("click", 1)
        s.wait_for(lambda: logged(log, "HANG"), 60, "the player to hang on PLAY")
        # A message sent to ZORVANE returns once its own send has given up.
        check(s.probe("send", "ZORVANE", WM_NULL, 0, 0) == "0", "ZORVANE did not answer a sent message")
        x0, y0 = origin(s)
        drag(s, x0 + 10, y0 + 5, 120, 90)
        wait_origin(s, (x0 + 120, y0 + 90), "dragged by the strip after the unanswered PLAY")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0 on 40011")


if __name__ == "__main__":
    run_cases([
        test_unanswered_handshake_gives_the_warning,
        test_late_reply_lands_after_the_warning,
        test_unanswered_play_leaves_the_display_working,
    ])
