"""Start-up against the simulated player: the three boot warnings, the single
instance, the window and the handshake the player sees."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402

TITLE = "ZORVANE - boot error"
WARNING_PLAYER = "起動中のKELTRAが見つからないか、またはバージョンが合いません。"
WARNING_INFO = "KELTRAの情報が取得できません。起動を中止します。"
WARNING_MAPPING = "KELTRAの共有メモリが開けません。起動を中止します。"
WARNING_PLAYER_EN = "KELTRA is not running, or its version does not match."
WM_CLOSE = 0x0010
GET_VERSION, GET_WORK_LAYOUT = 256, 257


def wait_box(s, proc):
    """The text of the boot-error box once it shows; fails if ZORVANE ends first."""
    def look():
        check(proc.poll() is None, "ZORVANE ended (exit %s) without a warning" % proc.poll())
        return s.probe("msgbox", TITLE, check_rc=False)

    return s.wait_for(look, 90, "the box titled %r" % TITLE)


def close_display(s, proc):
    s.probe("post", "ZORVANE", WM_CLOSE, 0, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not exit with 0 on close")


def test_boot_warnings():
    # (case, player switches or None for no player, the stored Language, the
    # warning expected, its exit code, the requests the player sees: the
    # layout is asked only after the version passed)
    cases = [
        ("no player", None, None, WARNING_PLAYER, 1, []),
        ("major version 6", ["--version", "6.9.a"], None, WARNING_PLAYER, 1, [GET_VERSION]),
        ("minor version 0", ["--version", "7.0.a"], None, WARNING_PLAYER, 1, [GET_VERSION]),
        ("non-zero acknowledgement", ["--ack", "1"], None, WARNING_PLAYER, 1, [GET_VERSION]),
        ("layout refused", ["--refuse-layout"], None, WARNING_INFO, 2, [GET_VERSION, GET_WORK_LAYOUT]),
        ("no work area", ["--no-mapping"], None, WARNING_MAPPING, 3, [GET_VERSION, GET_WORK_LAYOUT]),
        ("no player, in English", None, "en", WARNING_PLAYER_EN, 1, []),
        ("no player, Language ja", None, "ja", WARNING_PLAYER, 1, []),
    ]
    with Session("startup-warnings") as s:
        for i, (name, switches, language, warning, code, asked) in enumerate(cases):
            if language is not None:
                s.probe("reg-set-text", "Language", language)
            log = s.path("sim-%d.log" % i)
            sim = s.start_sim("--log", s.to_windows_path(log), *switches) if switches is not None else None
            proc = s.start_zorvane()
            text = wait_box(s, proc)
            check(warning in text.splitlines(), "%s: box shows %r, expected %r" % (name, text, warning))
            check(s.find_window("ZORVANE") is None, "%s: a ZORVANE window exists beside the warning" % name)
            check(proc.poll() is None, "%s: ZORVANE ended before OK" % name)
            s.probe("msgbox-ok", TITLE)
            rc = s.wait_exit(proc, 60)
            check(rc == code, "%s: exit code %s after the warning, expected %d" % (name, rc, code))
            if language is None:
                check(s.probe("reg-exists", check_rc=False) is None, "%s: a failed start wrote settings" % name)
            else:
                check(s.probe("reg-get", "KeyboardUnits", check_rc=False) is None,
                      "%s: a failed start wrote settings" % name)
                s.probe("reg-del-key")
            if sim is not None:
                codes = [r["code"] for r in simlog.requests(simlog.read(log))]
                check(codes == asked, "%s: the player saw requests %s, expected %s" % (name, codes, asked))
                sim.kill()
                s.wait_exit(sim, 60)
                s.wait_for(lambda: s.find_window("KELTRA") is None, 60, "the player's window to go")


def test_handshake_and_window():
    with Session("startup-window") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        proc = s.start_zorvane()
        hwnd, x, y, w, h, pid, visible = s.wait_window("ZORVANE", 90)
        check((x, y, w, h) == (16, 16, 916, 700), "window at %d,%d size %dx%d" % (x, y, w, h))
        requests = simlog.requests(simlog.read(log))
        got = [(r["code"], r["size"], r["pid"], r["result"]) for r in requests]
        check(got == [(GET_VERSION, 12, pid, 0), (GET_WORK_LAYOUT, 8, pid, 0)],
              "the player saw %s, expected GetVersion then GetWorkLayout from pid %d" % (got, pid))
        close_display(s, proc)


def test_second_instance_leaves_the_first_alone():
    with Session("startup-second") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        first = s.start_zorvane()
        window = s.wait_window("ZORVANE", 90)
        second = s.start_zorvane("/4")
        rc = s.wait_exit(second, 60)
        check(rc == 0, "the second copy exited with %s" % rc)
        check(first.poll() is None, "the first copy ended")
        check(s.find_window("ZORVANE") == window, "the first window changed: %s" % (s.find_window("ZORVANE"),))
        check(s.probe("msgbox", TITLE, check_rc=False) is None, "the second copy showed a box")
        check(len(simlog.requests(simlog.read(log))) == 2, "the second copy spoke to the player")
        close_display(s, first)


if __name__ == "__main__":
    run_cases([
        test_boot_warnings,
        test_handshake_and_window,
        test_second_instance_leaves_the_first_alone,
    ])
