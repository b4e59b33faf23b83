"""CPU used by the running display under Wine, in both speed modes.

Starts the simulated player's demo song and ZORVANE on a private Xvfb and
Wine prefix, lets it settle, then reads the processor time the zorvane.exe
process used over a measured interval (from /proc), and prints the share of
one core. The player's own use is printed beside it."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import Session  # noqa: E402

SECONDS = float(os.environ.get("ZORVANE_CPU_SECONDS", "20"))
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


def measure(args):
    with Session("cpu") as s:
        s.start_sim()
        s.start_zorvane(*args)
        s.wait_window("ZORVANE", 90)
        time.sleep(3)  # settle: start-up work is not what is measured
        zpid = s.wait_for(lambda: linux_pid("zorvane.exe", s.prefix), 30, "the zorvane.exe process")
        spid = s.wait_for(lambda: linux_pid("keltra-sim.exe", s.prefix), 30, "the player's process")
        z0, s0, t0 = cpu_seconds(zpid), cpu_seconds(spid), time.time()
        time.sleep(SECONDS)
        z1, s1, t1 = cpu_seconds(zpid), cpu_seconds(spid), time.time()
        return 100 * (z1 - z0) / (t1 - t0), 100 * (s1 - s0) / (t1 - t0)


def main():
    if not os.path.exists(os.path.join(harness.TEMPLATE, "zorvane-template-ready")):
        harness.boot_template(harness.TEMPLATE)
    for label, args in (("normal (32 ms)", []), ("high-speed (16 ms, /h)", ["/h"])):
        z, p = measure(args)
        print("zorvane.exe CPU, %s, demo song, 2 units: %.1f %% of one core (player: %.1f %%)" % (label, z, p))


if __name__ == "__main__":
    main()
