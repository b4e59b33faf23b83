"""Hundreds of display-thread restarts and repaints against a player held
still: afterwards the settled picture is exactly the reference renderer's,
and the process holds no more handles, GDI objects or threads than before."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402
from test_display import SETTLED, AFTER, SCENARIOS, render, window_matches  # noqa: E402

WM_COMMAND = 0x0111
MORE, FEWER = 1007, 1008
CLOSE = 40011
CHANGES = 300
# From 2 units and back, never against a bound, so every command is a real
# change and restarts the display thread: 3, 4, 3, 2, 1, 2.
CYCLE = (MORE, MORE, FEWER, FEWER, FEWER, MORE)
WARM_UP = len(CYCLE)  # the first cycle, before the baseline is taken
CHUNK = 7 * len(CYCLE)
STEP_MS = 60000


def width(units):
    return units * 342 + 232


def unmanaged_windows(s):
    # Without a window manager Wine waits about a second for each hide and
    # show of a managed window; this prefix's windows are not managed.
    r = subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"],
                       env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    check(r.returncode == 0, "could not set Managed=N in the test prefix")


def batch(s, name, changes, units):
    """A zprobe script of `changes` unit changes, each waited for and followed
    by a repaint of the whole window; returns the units it ends with."""
    lines = []
    for i in range(changes):
        command = CYCLE[i % len(CYCLE)]
        units += 1 if command == MORE else -1
        lines += ["post ZORVANE %d %d 0" % (WM_COMMAND, command),
                  "wait-width ZORVANE %d %d" % (width(units), STEP_MS),
                  "repaint ZORVANE %d" % STEP_MS]
    path = s.path(name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path, units


def linux_threads(s):
    """Threads of zorvane.exe's Linux process in this session's prefix."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cmdline = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")
            environ = open("/proc/%s/environ" % pid, "rb").read().split(b"\0")
        except OSError:
            continue
        if any(a.endswith(b"zorvane.exe") for a in cmdline) and \
                ("WINEPREFIX=" + s.prefix).encode() in environ:
            return len(os.listdir("/proc/%s/task" % pid))
    raise AssertionError("no Linux process for zorvane.exe")


def resources(s, pid, samples=5):
    """The least of a few readings: every tick opens the player's mutex for a
    moment, and a reading taken then counts one handle more."""
    least = None
    for _ in range(samples):
        own, table, gdi, user = (int(v) for v in s.probe("handles", pid).split())
        now = {"handle count": own, "handle table": table, "GDI objects": gdi, "user objects": user,
               "threads": linux_threads(s)}
        least = now if least is None else {k: min(least[k], now[k]) for k in now}
    return least


def in_pitch_history(x, y):
    """Whether window pixel (x, y) lies in a pitch history of the two units."""
    return 19 <= y < 579 and any(0 <= x - (342 * u + 9 + 288) < 34 for u in (0, 1))


def settled_but_history(s, win, settled, full, what, timeout=60):
    """Waits until the window shows `settled`, except that a pitch history
    pixel may show its dot of `full` instead: the history draws only what
    changes, and with so few frames between the restarts its last steps may
    come after the last repaint, which the settled picture has wiped."""
    _, x, y, w, h = win[:5]
    check((w, h) == (settled.width, settled.height), "window is %dx%d, reference %dx%d"
          % (w, h, settled.width, settled.height))
    last = []

    def same():
        shot = s.screenshot("shot.png")
        _, diffs = shot.diff_count(x, y, settled, limit=10000)
        bad = [d for d in diffs if not (in_pitch_history(d[0], d[1]) and d[2] == full.pixel(d[0], d[1]))]
        last[:] = [len(bad), bad[:5]]
        return not bad

    try:
        s.wait_for(same, timeout, what)
    except AssertionError:
        raise AssertionError("%s: %d pixels differ, first (x, y, shown, expected): %s" % (what, last[0], last[1]))


def test_restarts_and_repaints_leave_the_picture_and_the_handles_as_they_were():
    with Session("soak") as s:
        full = render(s, "full", "display_busy.scn", 2, "--frames", SETTLED)
        settled = render(s, "settled", "display_busy.scn", 2, "--frames", SETTLED + AFTER, "--repaint-at", SETTLED)
        unmanaged_windows(s)
        s.start_sim("--scenario", s.to_windows_path(os.path.join(SCENARIOS, "display_busy.scn")))
        proc = s.start_zorvane()
        win = s.wait_window("ZORVANE", 90)
        pid = win[5]
        # The restarts come so fast that only a few frames fall between them:
        # the pitch history must have shifted in before they begin, or its
        # last columns would be drawn after the last repaint.
        window_matches(s, win, full, "the settled picture before the soak")

        warm_up, units = batch(s, "warm-up.txt", WARM_UP, 2)
        s.probe("batch", warm_up)
        before = resources(s, pid)
        # In chunks, so no single probe run comes near its time-out.
        chunks = (CHANGES - WARM_UP) // CHUNK
        for chunk in range(chunks):
            soak, units = batch(s, "soak-%d.txt" % chunk, CHUNK, units)
            s.probe("batch", soak)
        check(WARM_UP + chunks * CHUNK == CHANGES and units == 2, "the soak is not %d changes ending at 2 units"
              % CHANGES)
        check(proc.poll() is None, "ZORVANE ended during the soak (exit %s)" % proc.poll())

        win = s.wait_window("ZORVANE", 30)
        settled_but_history(s, win, settled, full, "the settled picture after %d unit changes and repaints" % CHANGES)
        after = resources(s, pid)
        print("before %s, after %s" % (before, after), flush=True)
        grown = {k: (before[k], after[k]) for k in before if after[k] > before[k]}
        check(not grown, "grown over %d restarts (before, after): %s" % (CHANGES - WARM_UP, grown))

        s.probe("post", "ZORVANE", WM_COMMAND, CLOSE, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


if __name__ == "__main__":
    run_cases([test_restarts_and_repaints_leave_the_picture_and_the_handles_as_they_were])
