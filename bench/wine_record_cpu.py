"""CPU of zorvane.exe /4 recording (/r) against not recording, side by side
under Wine: two sessions (each its own Xvfb, Wine prefix and simulated
player with the demo song) run at the same time and are measured over the
same interval, so the machine's noise falls on both alike. Prints the share
of one core for each and the difference.

Kept apart from wine_cpu.py so it can later become one more row there."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import Session  # noqa: E402
from wine_cpu import SECONDS, cpu_seconds, linux_pid  # noqa: E402

ROUNDS = int(os.environ.get("ZORVANE_CPU_ROUNDS", "3"))


def start(s, args):
    s.probe("reg-set-text", "RecordFolder", s.to_windows_path(s.path("rec")))
    s.start_sim()
    s.start_zorvane(*args)
    s.wait_window("ZORVANE", 90)
    return s.wait_for(lambda: linux_pid("zorvane.exe", s.prefix), 30, "the zorvane.exe process")


def one_round():
    with Session("cpu-plain") as plain, Session("cpu-rec") as rec:
        pids = [start(plain, ["/4"]), start(rec, ["/4", "/r"])]
        time.sleep(3)  # settle: start-up work is not what is measured
        before, t0 = [cpu_seconds(p) for p in pids], time.time()
        time.sleep(SECONDS)
        after, t1 = [cpu_seconds(p) for p in pids], time.time()
        size = sum(os.path.getsize(os.path.join(rec.path("rec"), f)) for f in os.listdir(rec.path("rec")))
        return [100 * (a - b) / (t1 - t0) for a, b in zip(after, before)], size / (t1 - t0 + 3)


def main():
    if not os.path.exists(os.path.join(harness.TEMPLATE, "zorvane-template-ready")):
        harness.boot_template(harness.TEMPLATE)
    for n in range(ROUNDS):
        (plain, recording), rate = one_round()
        print("round %d: zorvane.exe /4 CPU, demo song: %.1f %% not recording, %.1f %% recording (/r), "
              "difference %+.1f points; file grows %.1f KB/s" % (n + 1, plain, recording, recording - plain,
                                                                 rate / 1024), flush=True)


if __name__ == "__main__":
    main()
