"""Themes in the running display: /t<name> and the stored Theme show, pixel
for pixel, what the reference renderer draws with --theme; a theme file is
found in the user's application data folder; lines that cannot be used and
a theme that is not there are named in one box (with the files looked for)
and the display goes on; a recording made in a theme replays in it, and in
another with --theme."""
import getpass
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOST_DIR, SOURCE_DIR, WIN32_DIR, Image, Session, check, run_cases  # noqa: E402
from test_display import SETTLED, window_matches  # noqa: E402
from test_display import render as display_render  # noqa: E402

SCENARIOS = os.path.join(SOURCE_DIR, "tests", "e2e", "scenarios")
REFRENDER = os.path.join(HOST_DIR, "refrender")
BOX = "ZORVANE - theme"
WM_COMMAND, CMD_CLOSE = 0x0111, 1000


def render(s, name, scenario, units, theme):
    return display_render(s, name, scenario, units, "--frames", SETTLED, "--theme", theme)


def shows(s, ref, what):
    window_matches(s, s.wait_window("ZORVANE", 90), ref, what)


def close(s, proc):
    s.probe("post", "ZORVANE", WM_COMMAND, CMD_CLOSE, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not exit with 0")


def stored_theme(s):
    """The stored Theme as text, or None."""
    out = s.probe("reg-get", "Theme", check_rc=False)
    if out is None:
        return None
    # Read as the system code page sees it: our names are ASCII.
    return bytes(int(b, 16) for b in out.split()[1:]).decode("ascii").rstrip("\0")


def user_themes(s):
    folder = os.path.join(s.prefix, "drive_c", "users", getpass.getuser(), "AppData", "Roaming", "ZORVANE", "themes")
    os.makedirs(folder, exist_ok=True)
    return folder


def wait_box(s, proc):
    def look():
        check(proc.poll() is None, "ZORVANE ended (exit %s) without the theme's box" % proc.poll())
        return s.probe("msgbox", BOX, check_rc=False)

    return s.wait_for(look, 90, "the box titled %r" % BOX)


def test_option_stored_setting_and_theme_file_draw_what_refrender_draws():
    with Session("themes-shown") as s:
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, "display_busy.scn")))
        proc = s.start_zorvane("/4", "/thigh-contrast")
        shows(s, render(s, "high-contrast", "display_busy.scn", 4, "high-contrast"), "/thigh-contrast")
        close(s, proc)
        check(stored_theme(s) == "high-contrast", "stored Theme: %r" % stored_theme(s))

        # The stored one, without the option.
        proc = s.start_zorvane("/4")
        shows(s, render(s, "stored", "display_busy.scn", 4, "high-contrast"), "the stored Theme")
        close(s, proc)

        # A file of the user's, by name, made on a built-in.
        mine = os.path.join(user_themes(s), "mine.txt")
        with open(mine, "w") as f:
            f.write("# my colours\nbase = colour-blind\nidle = #203040\nbackground = #101010\ntext = #F0E0A0\n")
        proc = s.start_zorvane("/4", "/tmine")
        shows(s, render(s, "mine", "display_busy.scn", 4, mine), "/tmine")
        check(s.probe("msgbox", BOX, check_rc=False) is None, "a box for a good theme file")
        close(s, proc)
        check(stored_theme(s) == "mine", "stored Theme: %r" % stored_theme(s))


def test_bad_lines_and_a_missing_theme_are_named_and_the_display_goes_on():
    with Session("themes-bad") as s:
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, "display_idle.scn")))
        bad = os.path.join(user_themes(s), "bad.txt")
        with open(bad, "w") as f:
            f.write("base = stream\nframe = #102030\nidle = #12345\nidle #102030\ntext = #FFFF00\n")
        proc = s.start_zorvane("/tbad")
        text = wait_box(s, proc)
        for line in ("2", "3", "4"):
            check(("bad.txt, line %s:" % line) in text and ("bad.txt: %s 行目:" % line) in text,
                  "the box does not name line %s in both languages: %r" % (line, text))
        check("line 5" not in text and "line 1:" not in text, "the box names a good line: %r" % text)
        check(s.find_window("ZORVANE") is None, "the window opened before the box was answered")
        s.probe("msgbox-ok", BOX)
        shows(s, render(s, "bad", "display_idle.scn", 2, bad), "the rest of the theme file")
        close(s, proc)
        check(stored_theme(s) == "bad", "stored Theme: %r" % stored_theme(s))

        # A theme that is not there: the box, the classic colours, and the
        # stored Theme as it was.
        proc = s.start_zorvane("/tnowhere")
        text = wait_box(s, proc)
        check("nowhere" in text and "This theme was not found" in text, "the box reads %r" % text)
        # It says where it looked: the user's folder, then the program's.
        lines = [line.lower() for line in text.split("\n")]
        user = ("C:\\users\\%s\\AppData\\Roaming\\ZORVANE\\themes\\nowhere.txt" % getpass.getuser()).lower()
        beside = (s.to_windows_path(os.path.join(WIN32_DIR, "themes")) + "\\nowhere.txt").lower()
        check(user in lines and beside in lines and lines.index(user) < lines.index(beside)
              and "looked for:" in lines and "探したファイル:" in lines, "the box names both folders: %r" % text)
        s.probe("msgbox-ok", BOX)
        shows(s, render(s, "classic", "display_idle.scn", 2, "classic"), "the classic colours")
        close(s, proc)
        check(stored_theme(s) == "bad", "a theme not found was stored: %r" % stored_theme(s))


def test_a_recording_replays_in_its_theme_and_in_another():
    with Session("themes-record") as s:
        folder = s.path("rec")
        s.probe("reg-set-text", "RecordFolder", s.to_windows_path(folder))
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, "display_busy.scn")))
        proc = s.start_zorvane("/4", "/r", "/tstream")
        live = render(s, "live", "display_busy.scn", 4, "stream")
        shows(s, live, "the live window in the stream theme")
        close(s, proc)
        files = sorted(glob.glob(os.path.join(folder, "zorvane-*.zrec")))
        check(len(files) == 1, "recordings: %s" % files)
        info = subprocess.run([REFRENDER, "--replay", files[0], "--info"], stdout=subprocess.PIPE, timeout=120)
        facts = dict(line.split(" ", 1) for line in info.stdout.decode().splitlines() if " " in line)
        check(facts.get("colours") == "recorded", "--info: %s" % facts)
        # The last half second: every frame of the settled scenario is alike.
        start = "%.3f" % (int(facts["frames"]) * int(facts["period_ms"]) / 1000.0 - 0.5)
        for theme, ref in ((None, live), ("classic", render(s, "classic", "display_busy.scn", 4, "classic"))):
            frames = s.path("frames-%s" % theme)
            os.makedirs(frames)
            args = [REFRENDER, "--replay", files[0], "--png", frames, "--from", start]
            if theme:
                args += ["--theme", theme]
            r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            check(r.returncode == 0, "refrender --replay failed: %s" % r.stdout.decode(errors="replace"))
            last = Image(os.path.join(frames, sorted(os.listdir(frames))[-1]))
            check(last.rgb == ref.rgb, "the replay %s does not draw the %s picture" %
                  ("with --theme " + theme if theme else "in its own colours", theme or "stream"))


if __name__ == "__main__":
    run_cases([
        test_option_stored_setting_and_theme_file_draw_what_refrender_draws,
        test_bad_lines_and_a_missing_theme_are_named_and_the_display_goes_on,
        test_a_recording_replays_in_its_theme_and_in_another,
    ])
