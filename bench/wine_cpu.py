"""CPU used by the running display under Wine against its floor, in both
speed modes, and at zoom 2 (/z2) in normal mode.

For each mode one private Xvfb and Wine prefix run the simulated player's
demo song, `zorvane.exe /4` and `zorvane-floor.exe` (which does only what the
design makes unavoidable: the timer, the player's mutex and view, the
per-frame DC setup, no drawing) side by side. After a settling pause the
processor time of both processes (from /proc) is read over the same
interval; the shares of one core and their ratio are printed. Ratios survive
a noisy machine; absolute shares do not.

ZORVANE_CPU_SECONDS (default 20) sets the interval, ZORVANE_CPU_ROUNDS
(default 1) how many times each mode is measured."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import WIN32_DIR, Session  # noqa: E402

SECONDS = float(os.environ.get("ZORVANE_CPU_SECONDS", "20"))
ROUNDS = int(os.environ.get("ZORVANE_CPU_ROUNDS", "1"))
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


def measure(mode_args, screen=(harness.SCREEN_W, harness.SCREEN_H)):
    """Shares of one core (zorvane, floor, player) over the same interval."""
    with Session("cpu", screen=screen) as s:
        s.start_sim()
        s.start_zorvane("/4", *mode_args)
        s.wait_window("ZORVANE", 90)
        s.wine(os.path.join(WIN32_DIR, "zorvane-floor.exe"), *mode_args)
        s.wait_window("ZORVANE-FLOOR", 90)
        names = ("zorvane.exe", "zorvane-floor.exe", "keltra-sim.exe")
        pids = [s.wait_for(lambda n=n: linux_pid(n, s.prefix), 30, "the %s process" % n) for n in names]
        time.sleep(3)  # settle: start-up work is not what is measured
        before, t0 = [cpu_seconds(p) for p in pids], time.time()
        time.sleep(SECONDS)
        after, t1 = [cpu_seconds(p) for p in pids], time.time()
        return [100 * (a - b) / (t1 - t0) for a, b in zip(after, before)]


def main():
    if not os.path.exists(os.path.join(harness.TEMPLATE, "zorvane-template-ready")):
        harness.boot_template(harness.TEMPLATE)
    # At /4 /z2 the window is 3200 x 1400, and the floor's lies below it.
    modes = (("normal (32 ms)", [], (harness.SCREEN_W, harness.SCREEN_H)),
             ("high-speed (16 ms, /h)", ["/h"], (harness.SCREEN_W, harness.SCREEN_H)),
             ("normal at zoom 2 (/z2)", ["/z2"], (3240, 2840)))
    for label, args, screen in modes:
        for _ in range(ROUNDS):
            z, f, p = measure(args, screen)
            ratio = z / f if f > 0 else float("inf")
            print("%s, demo song, 4 units: zorvane.exe %.1f %% of one core, floor %.1f %%, ratio %.1f x"
                  " (player %.1f %%)" % (label, z, f, ratio, p), flush=True)


if __name__ == "__main__":
    main()
