"""Asking for help starts nothing: /?, -? and --help show the help box in the
stored language (Japanese with the English text after it, or English alone)
and end with exit code 0, with no request to the player, no window and no
setting written, also while a display runs; options ZORVANE does not know
still start the display. The simulated player started with no standard error
(by a script's start, as from Explorer) says in a box why it did not start,
and a launcher's start of it that fails says so in its ready file."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402

TITLE = "ZORVANE - help"
JAPANESE = "オプション（- も可、大文字小文字は同じ）:"
ENGLISH = "Options (- works as /, and case does not matter):"
WM_COMMAND, CMD_CLOSE = 0x0111, 40011


def help_box(s, *args, running=False):
    """Shows the help box with `args`; returns its text once OK ended it with
    0. `running`: a display window is open beside it."""
    proc = s.start_zorvane(*args)

    def look():
        check(proc.poll() is None, "zorvane.exe %s ended (exit %s) without a box" % (" ".join(args), proc.poll()))
        return s.probe("msgbox", TITLE, check_rc=False)

    text = s.wait_for(look, 90, "the box titled %r" % TITLE)
    check((s.find_window("ZORVANE") is not None) == running, "a display window came or went with the help box")
    s.probe("msgbox-ok", TITLE)
    check(s.wait_exit(proc, 60) == 0, "zorvane.exe %s did not end with 0" % " ".join(args))
    return text


def test_help_box_in_the_stored_language_starts_nothing():
    with Session("help") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        # (arguments, stored Language, Japanese shown)
        for args, language, japanese in [(["/?"], None, True), (["--HELP", "/4"], None, True), (["-?"], "en", False)]:
            if language:
                s.probe("reg-set-text", "Language", language)
            text = help_box(s, *args)
            lines = text.split("\n")
            check((JAPANESE in lines) == japanese and ENGLISH in lines, "%s: the box reads %r" % (args, text))
            settings = "KeyboardUnits: ユニット数 1～4（＋／－ボタン）" if japanese else "KeyboardUnits: 1 to 4 (the + and - buttons)"
            check("/d<ms>: display delay, 0 to 1000 ms (/d250)" in lines and settings in lines,
                  "%s: options and settings missing from %r" % (args, text))
            check(("Language: en for English" in text) and
                  (("KeyboardUnits: 1 to 4 (the + and - buttons)" in lines) != japanese),
                  "%s: the settings once, and how to have English: %r" % (args, text))
            check("README.txt" in lines[-1], "%s: the box does not end with where the guide is: %r" % (args, lines[-1]))
        check(simlog.requests(simlog.read(log)) == [], "the player was asked: %s" % simlog.requests(simlog.read(log)))
        check(s.probe("reg-get", "KeyboardUnits", check_rc=False) is None, "a setting was written")

        # Options it does not know start the display as if not given.
        proc = s.start_zorvane("/z9", "/d-5", "--frobnicate", "/x")
        win = s.wait_window("ZORVANE", 90)
        check(win[3:5] == (916, 700), "the window is %dx%d with unknown options" % win[3:5])
        # Help asked while the display runs leaves it be.
        help_box(s, "/?", running=True)
        check(proc.poll() is None and s.find_window("ZORVANE") is not None, "the running display was touched")
        s.probe("post", "ZORVANE", WM_COMMAND, CMD_CLOSE, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


def test_help_box_fits_a_small_screen():
    """The tallest box (Japanese and English, the guide's path beside the
    program) fits a 1366 x 768 screen above a taskbar."""
    with Session("help-small-screen", screen=(1366, 768)) as s:
        folder = s.path("ZORVANE 0.14.0 from the release zip")
        os.makedirs(folder)
        exe = os.path.join(folder, "zorvane.exe")
        shutil.copy(os.path.join(WIN32_DIR, "zorvane.exe"), exe)
        with open(os.path.join(folder, "README.txt"), "w") as f:
            f.write("ZORVANE\r\n")
        proc = s.wine(exe, "/?")
        text = s.wait_for(lambda: s.probe("msgbox", TITLE, check_rc=False), 90, "the box titled %r" % TITLE)
        check(JAPANESE in text and "README.txt" in text.split("\n")[-1], "the tallest box: %r" % text)
        box = s.find_window("#32770")
        check(box is not None and box[6] == 1, "the help box is shown")
        _, x, y, w, h = box[:5]
        # A taskbar takes 40 to 48 pixels of the screen's 768.
        check(h <= 720 and 0 <= y and y + h <= 768, "the box is %dx%d at (%d, %d)" % (w, h, x, y))
        print("the help box: %dx%d at (%d, %d) on 1366x768" % (w, h, x, y))
        s.screenshot("help-1366x768.png")
        s.probe("msgbox-ok", TITLE)
        check(s.wait_exit(proc, 60) == 0, "zorvane.exe /? did not end with 0")


def test_the_simulated_player_shows_its_error_where_there_is_no_standard_error():
    sim = os.path.join(WIN32_DIR, "keltra-sim.exe")
    with Session("sim-error-box") as s:
        missing = s.path("no-such-song.mid")
        subprocess.run(["wine", "cmd", "/c", "start", '""', s.to_windows_path(sim), "--play", s.to_windows_path(missing)],
                       env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
        text = s.wait_for(lambda: s.probe("msgbox", "keltra-sim", check_rc=False), 60, 'a box titled "keltra-sim"')
        check("did not start" in text and "cannot read" in text and "no-such-song.mid" in text,
              "the box reads %r" % text)
        s.probe("msgbox-ok", "keltra-sim")
        s.wait_for(lambda: s.probe("msgbox", "keltra-sim", check_rc=False) is None, 30, "the box to close")
        # With somewhere to write it, the error goes there and no box shows.
        r = subprocess.run(["wine", sim, "--bogus"], env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=120)
        check(r.returncode == 2 and b"ERROR unknown switch: --bogus" in r.stderr, "exit %d, %r" % (r.returncode, r.stderr))
        check(s.probe("msgbox", "keltra-sim", check_rc=False) is None, "a box as well as the error on stderr")
        # A launcher's start (--join) that fails tells its ready file at once,
        # a song that cannot be read as well as switches that are refused.
        for what, args, text in [("a song", ["--play", s.to_windows_path(missing)], "failed cannot read "),
                                 ("a switch", ["--bogus"], "failed unknown switch: --bogus")]:
            ready = s.path("ready-%s.txt" % what.replace(" ", "-"))
            r = subprocess.run(["wine", sim, "--join", "--ready-file", s.to_windows_path(ready)] + args, env=s.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
            line = open(ready, encoding="utf-8").read() if os.path.exists(ready) else None
            check(r.returncode == 2 and line is not None and line.startswith(text) and line.endswith("\n")
                  and line.count("\n") == 1, "--join with %s that fails: exit %d, ready file %r" % (what, r.returncode, line))


if __name__ == "__main__":
    run_cases([test_help_box_in_the_stored_language_starts_nothing, test_help_box_fits_a_small_screen,
               test_the_simulated_player_shows_its_error_where_there_is_no_standard_error])
