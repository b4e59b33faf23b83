"""CPU used by the running display under Wine against its floor, in both
speed modes, and at zoom 2 (/z2) in normal mode.

For each mode one private Xvfb and Wine prefix run the simulated player's
demo song, `zorvane.exe /4` and `zorvane-floor.exe` (which does only what the
design makes unavoidable: the timer, the player's mutex and view, the
per-frame DC setup, no drawing) side by side. After a settling pause the
processor time of both processes (from /proc) is read over the same
interval; the shares of one core and their ratio are printed. Ratios survive
a noisy machine; absolute shares do not. Beside them (not at zoom 2) runs
`zorvane-floor.exe /replay`: the floor that also draws, each frame, the calls
zorvane.exe's frames pass to the window for the demo song, through the same
GDI surface: what the picture itself costs, without the frame code and the
mirror that find those calls.

ZORVANE_CPU_SECONDS (default 20) sets the interval, ZORVANE_CPU_ROUNDS
(default 1) how many times each mode is measured; ZORVANE_CPU_THEME runs
zorvane.exe in a theme (its /t option), the floors as they are."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import WIN32_DIR, Session  # noqa: E402

SECONDS = float(os.environ.get("ZORVANE_CPU_SECONDS", "20"))
ROUNDS = int(os.environ.get("ZORVANE_CPU_ROUNDS", "1"))
THEME = os.environ.get("ZORVANE_CPU_THEME", "")
TICK = os.sysconf("SC_CLK_TCK")


def linux_pid(name, prefix):
    """The Linux process running the Windows program `name` in `prefix`."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cmd = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")[0]
            env = open("/proc/%s/environ" % pid, "rb").read().split(b"\0")
        except OSError:
            continue
        if cmd.lower().endswith(name.encode()) and ("WINEPREFIX=" + prefix).encode() in env:
            return int(pid)
    return None


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def measure(mode_args, screen, replay):
    """Shares of one core (zorvane, floor, replaying floor or None, player) over the same interval."""
    with Session("cpu", screen=screen) as s:
        s.start_sim()
        s.start_zorvane("/4", *(mode_args + (["/t" + THEME] if THEME else [])))
        s.wait_window("ZORVANE", 90)
        floor = os.path.join(WIN32_DIR, "zorvane-floor.exe")
        s.wine(floor, *mode_args)
        s.wait_window("ZORVANE-FLOOR", 90)
        procs = [("zorvane.exe", None), ("zorvane-floor.exe", None)]
        if replay:
            # Its own copy of the program, so the two floors can be told apart.
            copy = os.path.join(s.prefix, "drive_c", "zorvane-replay.exe")
            shutil.copyfile(floor, copy)
            s.wine(copy, "/replay", *mode_args)
            s.wait_window("ZORVANE-REPLAY", 120)
            procs.append(("zorvane-replay.exe", None))
        procs.append(("keltra-sim.exe", None))
        pids = [s.wait_for(lambda n=n: linux_pid(n, s.prefix), 30, "the %s process" % n) for n, _ in procs]
        time.sleep(3)  # settle: start-up work is not what is measured
        before, t0 = [cpu_seconds(p) for p in pids], time.time()
        time.sleep(SECONDS)
        after, t1 = [cpu_seconds(p) for p in pids], time.time()
        shares = [100 * (a - b) / (t1 - t0) for a, b in zip(after, before)]
        if not replay:
            shares.insert(2, None)
        return shares


def main():
    if not os.path.exists(os.path.join(harness.TEMPLATE, "zorvane-template-ready")):
        harness.boot_template(harness.TEMPLATE)
    # Three windows of 700 lines one above the other; at /4 /z2 the window is
    # 3200 x 1400, and the floor's lies below it.
    tall = (harness.SCREEN_W, 2200)
    modes = (("normal (32 ms)", [], tall, True),
             ("high-speed (16 ms, /h)", ["/h"], tall, True),
             ("normal at zoom 2 (/z2)", ["/z2"], (3240, 2840), False))
    for label, args, screen, replay in modes:
        for _ in range(ROUNDS):
            z, f, r, p = measure(args, screen, replay)
            ratio = z / f if f > 0 else float("inf")
            line = "%s, demo song, 4 units%s: zorvane.exe %.1f %% of one core, floor %.1f %%, ratio %.1f x" % (
                label, ", theme " + THEME if THEME else "", z, f, ratio)
            if r is not None:
                line += "; floor drawing the same calls %.1f %%, ratio %.1f x" % (r, r / f if f > 0 else float("inf"))
            print(line + " (player %.1f %%)" % p, flush=True)


if __name__ == "__main__":
    main()
