"""The release zip, unzipped into a folder with a space in its name in a
fresh Wine prefix: try-it.cmd starts the simulated player and ZORVANE from
that folder and the demo plays; the About item shows its box and starts no
browser; try-it run again while that player plays starts ZORVANE against it
with no box, twice; a second simulated player started by hand refuses with
its box, and the first closes from its taskbar button; try-it run while
another player plays says so in a box and shows that player; try-it with its
player missing says so; the unzipped
programs draw a still scenario exactly as the reference renderer does; and
ZORVANE writes nothing outside its registry key and the recordings folder."""
import glob
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import Image, SOURCE_DIR, Session, check, run_cases  # noqa: E402
from test_display import SETTLED, render, window_matches  # noqa: E402
from release_checks import WORK  # noqa: E402

SCENARIO = os.path.join(SOURCE_DIR, "tests", "e2e", "scenarios", "display_busy.scn")
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060


def the_zip():
    return open(os.path.join(WORK, "zip")).read().strip()


def version():
    return re.search(r"zorvane-([0-9.]+)-win32\.zip$", the_zip()).group(1)


def unzip(s):
    folder = os.path.join(s.tmp, "My Downloads", "zorvane-%s-win32" % version())
    zipfile.ZipFile(the_zip()).extractall(folder)
    return folder


def wine_processes(s):
    """Command lines of the Linux processes running in the session's prefix."""
    out = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            env = open("/proc/%s/environ" % pid, "rb").read().split(b"\0")
            if ("WINEPREFIX=" + s.prefix).encode() not in env:
                continue
            out.append(open("/proc/%s/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode("utf-8", "replace"))
        except OSError:
            pass
    return out


def running_from(s, exe):
    wanted = [exe.lower(), s.to_windows_path(exe).lower()]
    return any(any(w in c.lower() for w in wanted) for c in wine_processes(s))


def box_text(s, title):
    return s.probe("msgbox", title, check_rc=False)


def start_unzipped_sim(s, folder, *args):
    return s.start_sim(*args, exe=os.path.join(folder, "try-it", "keltra-sim.exe"))


def try_it(s, folder, *args):
    """Runs try-it.cmd as a double-click does and waits for ZORVANE's window;
    returns the window, the seconds it took to show, and what try-it wrote."""
    out = s.path("try-it-%d.out" % len(s.procs))
    begun = time.time()
    script = s.wine("cmd", "/c", s.to_windows_path(os.path.join(folder, "try-it", "try-it.cmd")), *args, stdout=out)
    win = s.wait_window("ZORVANE", 120)
    took = time.time() - begun
    check(s.wait_exit(script, 60) == 0, "try-it ended with %s: %r" % (script.returncode, open(out, "rb").read()))
    print("try-it %s: ZORVANE up after %.2f s" % (" ".join(args), took), flush=True)
    return win, took, open(out, "rb").read()


def close_zorvane(s):
    s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
    s.wait_for(lambda: s.find_window("ZORVANE") is None, 60, "ZORVANE to close")


def test_try_it_about_and_a_second_player():
    with Session("release-try-it") as s:
        folder = unzip(s)
        s.probe("reg-set-text", "Language", "en")  # the texts the checks below read
        win, _, _ = try_it(s, folder)
        check(running_from(s, os.path.join(folder, "zorvane.exe")), "zorvane.exe runs from the unzipped folder")
        check(running_from(s, os.path.join(folder, "try-it", "keltra-sim.exe")),
              "keltra-sim.exe runs from the unzipped folder")
        _, x, y, w, h = win[:5]
        before = s.screenshot("first.png").crop_rows(x, y, w, h)
        s.wait_for(lambda: s.screenshot("now.png").crop_rows(x, y, w, h) != before, 30, "the demo song to play")

        s.probe("post", "ZORVANE", WM_COMMAND, 40014, 0)
        text = s.wait_for(lambda: box_text(s, "About ZORVANE"), 60, 'a box titled "About ZORVANE"')
        lines = text.split("\n")
        readme = s.to_windows_path(os.path.join(folder, "README.txt"))
        check(lines[0] == "ZORVANE ver0.14", "the box names ZORVANE ver0.14: %r" % lines[0])
        check(re.fullmatch(r"Release %s \(commit [0-9a-f]{12}\)" % re.escape(version()), lines[1]) is not None,
              "the box gives the release and commit: %r" % lines[1])
        check(any("MIT licence" in l for l in lines), "the box gives the licence: %r" % text)
        check(lines[-1].lower() == readme.lower(), "the box says where README.txt is: %r, expected %r" % (lines[-1], readme))
        browsers = [c for c in wine_processes(s) if re.search(r"winebrowser|iexplore|explorer(\.exe)? +[a-z]+:", c, re.I)]
        check(not browsers, "no browser started: %s" % browsers)
        s.probe("msgbox-ok", "About ZORVANE")
        s.wait_for(lambda: box_text(s, "About ZORVANE") is None, 30, "the About box to close")
        check(s.find_window("ZORVANE") is not None, "ZORVANE still runs after its About box")

        # Again and again while the player it started plays: ZORVANE against
        # that player at once, with no box and no second player.
        player = s.find_window("KELTRA")
        for run in ("second", "third"):
            close_zorvane(s)
            try_it(s, folder, "/4")
            check(s.find_window("KELTRA")[5] == player[5], "the %s try-it changed the player" % run)
            check(box_text(s, "keltra-sim") is None, "the %s try-it showed a box" % run)
            check(s.probe("send", "ZORVANE", 0, 0, 0) == "0", "ZORVANE of the %s try-it does not answer" % run)
        close_zorvane(s)

        second = s.wine(os.path.join(folder, "try-it", "keltra-sim.exe"))
        text = s.wait_for(lambda: box_text(s, "keltra-sim"), 60, 'the second player\'s box "keltra-sim"')
        check("already running" in text, "the second player says a player runs: %r" % text)
        s.probe("msgbox-ok", "keltra-sim")
        check(s.wait_exit(second, 60) == 2, "the second player ends as a failed start (exit 2)")

        # The player try-it started sits minimised; its taskbar button's Close ends it.
        check(s.probe("placement", "KELTRA").split()[0] == "2", "the simulated player's window is minimised")
        s.probe("post", "KELTRA", WM_SYSCOMMAND, SC_CLOSE, 0)
        s.wait_for(lambda: s.find_window("KELTRA") is None, 30, "the simulated player to close")

        # Another player runs (a simulated one from another folder): try-it
        # says so in a box and ZORVANE shows that player all the same.
        s.start_sim()
        other = s.find_window("KELTRA")[5]
        try_it(s, folder)
        text = s.wait_for(lambda: box_text(s, "keltra-sim"), 60, "try-it's box about the other player")
        check("Another KELTRA player is already running" in text, "try-it's box reads %r" % text)
        s.probe("msgbox-ok", "keltra-sim")
        unzipped_sim = os.path.join(folder, "try-it", "keltra-sim.exe")
        s.wait_for(lambda: not running_from(s, unzipped_sim), 60, "the unzipped player to end after its box")
        check(s.find_window("KELTRA")[5] == other, "ZORVANE's player is not the other one")
        close_zorvane(s)

        # A try-it folder without its player says what is missing.
        bare = os.path.join(s.tmp, "bare")
        os.makedirs(os.path.join(bare, "try-it"))
        shutil.copy(os.path.join(folder, "zorvane.exe"), bare)
        shutil.copy(os.path.join(folder, "try-it", "try-it.cmd"), os.path.join(bare, "try-it"))
        out = s.path("bare.out")
        script = s.wine("cmd", "/c", s.to_windows_path(os.path.join(bare, "try-it", "try-it.cmd")), stdout=out)
        check(s.wait_exit(script, 120) == 1, "try-it without its player ended with %s" % script.returncode)
        said = open(out, "rb").read().decode(errors="replace")
        check("keltra-sim.exe is missing" in said, "try-it without its player said %r" % said)
        check(s.find_window("ZORVANE") is None, "try-it without its player started ZORVANE")

        out = subprocess.run(["wine", os.path.join(folder, "refrender.exe"), "--version"], env=s.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        printed = out.stdout.decode(errors="replace").strip()
        check(out.returncode == 0 and printed.startswith("refrender %s (commit " % version()),
              "refrender --version names the release: %r" % printed)


def file_state(prefix):
    state = {}
    root = os.path.join(prefix, "drive_c")
    for d, dirs, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            try:
                st = os.lstat(p)
            except OSError:
                continue
            state[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns)
    return state


def registry_state(prefix):
    """{(file, key): [value lines]} of the prefix's registry files."""
    state = {}
    for name in ("system.reg", "user.reg", "userdef.reg"):
        key = None
        for line in open(os.path.join(prefix, name), encoding="utf-8", errors="replace"):
            line = line.rstrip("\n")
            if line.startswith("["):
                key = (name, line[1:line.index("]")])
                state[key] = []
            elif key and line and not line.startswith("#time=") and not line.startswith('"DriverDate'):
                # Wine's display driver stamps its adapter with the time each
                # session starts it: Wine's own write, not a program's.
                state[key].append(line)
    return state


def changed(a, b):
    return sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))


def settle(s):
    subprocess.run(["wineserver", "-k"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run(["wineserver", "-w"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def test_still_picture_and_what_it_writes():
    with Session("release-still") as s:
        folder = unzip(s)
        expected = render(s, "busy", "display_busy.scn", 4, "--frames", SETTLED)
        out = s.path("windows-refrender.png")
        r = subprocess.run(["wine", os.path.join(folder, "refrender.exe"), "--scenario", s.to_windows_path(SCENARIO),
                            "--units", "4", "--frames", str(SETTLED), "--out", s.to_windows_path(out)],
                           env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        check(r.returncode == 0 and os.path.exists(out), "the unzipped refrender.exe draws the scenario")
        check(Image(out).diff_count(0, 0, expected)[0] == 0, "the unzipped refrender.exe draws what the host's does")

        # Recordings into a folder of the prefix (Documents may be the Linux
        # home), then what Wine itself writes when programs start and end.
        records = os.path.join(s.prefix, "drive_c", "Recordings")
        os.makedirs(records)
        s.probe("reg-set-text", "RecordFolder", "C:\\Recordings")
        start_unzipped_sim(s, folder, "--scenario", s.to_windows_path(SCENARIO))
        settle(s)
        files, registry = file_state(s.prefix), registry_state(s.prefix)

        sim = start_unzipped_sim(s, folder, "--scenario", s.to_windows_path(SCENARIO))
        zorvane = s.wine(os.path.join(folder, "zorvane.exe"), "/4", "/r")
        win = s.wait_window("ZORVANE", 90)
        window_matches(s, win, expected, "the settled picture of display_busy.scn from the unzipped programs")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(zorvane, 60) == 0, "ZORVANE closes normally")
        check(sim.poll() is None and s.find_window("KELTRA") is not None, "the simulated player ended during the run")
        settle(s)

        recordings = glob.glob(os.path.join(records, "*.zrec"))
        check(len(recordings) == 1, "one recording in the recordings folder: %s" % recordings)
        other_files = [f for f in changed(files, file_state(s.prefix)) if not f.startswith("Recordings" + os.sep)]
        check(not other_files, "no file changed outside the recordings folder: %s" % other_files[:10])
        keys = changed(registry, registry_state(s.prefix))
        ours = [k for k in keys if k[0] == "user.reg" and k[1] == r"Software\\Brinmoor\\ZORVANE\\Options"]
        check(ours, "the settings were saved under Software\\Brinmoor\\ZORVANE\\Options")
        # Wine's crash debugger (and the console it opens) leaves keys of its
        # own when one of Wine's programs fails, as one did once on a loaded
        # machine; ZORVANE and the player were seen to end and run well above.
        wine_own = (r"Software\\Wine\\WineDbg", "Console")
        # Wine's sound system lists its devices the first time a program asks
        # for them (the recording's sound does); Windows keeps that list itself.
        sound_devices = r"Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio"
        others = [k for k in keys if k not in ours and not (k[0] == "user.reg" and k[1] in (
            r"Software\\Brinmoor", r"Software\\Brinmoor\\ZORVANE") + wine_own) and not (
            k[0] == "system.reg" and k[1].startswith(sound_devices))]
        check(not others, "no other registry key changed: %s" % others[:10])

        # The themes folder beside zorvane.exe: /texample finds the zip's example.
        themed = render(s, "example", "display_busy.scn", 4, "--frames", SETTLED, "--theme",
                        os.path.join(SOURCE_DIR, "assets", "themes", "example.txt"))
        start_unzipped_sim(s, folder, "--scenario", s.to_windows_path(SCENARIO))
        zorvane = s.wine(os.path.join(folder, "zorvane.exe"), "/4", "/texample")
        win = s.wait_window("ZORVANE", 90)
        window_matches(s, win, themed, "display_busy.scn in the zip's example theme")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(zorvane, 60) == 0, "ZORVANE closes normally")


if __name__ == "__main__":
    run_cases([test_try_it_about_and_a_second_player, test_still_picture_and_what_it_writes])
