"""CPU of zorvane.exe /4 recording (/r) against not recording, side by side
under Wine: two sessions (each its own Xvfb, Wine prefix and simulated
player with the demo song) run at the same time and are measured over the
same interval, so the machine's noise falls on both alike. Prints the share
of one core for each and the difference.

With ZORVANE_CPU_SOUND=1 both record (/r), each session with a PulseAudio
server of its own, one with RecordSound=off and one with RecordSound=input
capturing a tone played into its sink: the difference is what the sound
capture costs (its thread and the sound driver's work in the process). The
capturing process's threads are listed too, by the order they started
(main, writer, capture, display, timer, then the sound driver's own), so
the capture thread's share shows apart from the driver's.

Kept apart from wine_cpu.py so it can later become one more row there."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import Session  # noqa: E402
from pulse import PulseServer  # noqa: E402
from wine_cpu import SECONDS, TICK, cpu_seconds, linux_pid  # noqa: E402

ROUNDS = int(os.environ.get("ZORVANE_CPU_ROUNDS", "3"))
SOUND = os.environ.get("ZORVANE_CPU_SOUND", "") == "1"


def start(s, args, sound=None):
    s.probe("reg-set-text", "RecordFolder", s.to_windows_path(s.path("rec")))
    if sound:
        s.probe("reg-set-text", "RecordSound", sound)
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


def task_seconds(pid):
    """Processor seconds of each thread of a process: {tid: (name, seconds)}."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            fields = open("/proc/%d/task/%s/stat" % (pid, tid)).read().rsplit(")", 1)[1].split()
            name = open("/proc/%d/task/%s/comm" % (pid, tid)).read().strip()
        except OSError:
            continue
        out[int(tid)] = (name, (int(fields[11]) + int(fields[12])) / TICK)
    return out


def sound_round():
    with Session("cpu-nosound") as plain, PulseServer(plain.path("pulse")) as plain_pulse, \
            Session("cpu-sound") as rec, PulseServer(rec.path("pulse")) as rec_pulse:
        plain.env.update(plain_pulse.env)
        rec.env.update(rec_pulse.env)
        tone = rec.path("tone.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", str(SECONDS + 30), "sine",
                        "1000", "vol", "0.25"], check=True, timeout=120)
        player = subprocess.Popen(["paplay", tone], env=rec_pulse._base)
        try:
            pids = [start(plain, ["/4", "/r"], "off"), start(rec, ["/4", "/r"], "input")]
            time.sleep(3)
            before, t0, threads = [cpu_seconds(p) for p in pids], time.time(), task_seconds(pids[1])
            time.sleep(SECONDS)
            after, t1, threads_after = [cpu_seconds(p) for p in pids], time.time(), task_seconds(pids[1])
            wav = [f for f in os.listdir(rec.path("rec")) if f.endswith(".wav")]
            shares = [(tid, name, 100 * (cpu - threads.get(tid, (name, 0))[1]) / (t1 - t0))
                      for tid, (name, cpu) in sorted(threads_after.items())]
            return [100 * (a - b) / (t1 - t0) for a, b in zip(after, before)], len(wav) == 1, shares
        finally:
            player.kill()
            player.wait()


def main():
    if not os.path.exists(os.path.join(harness.TEMPLATE, "zorvane-template-ready")):
        harness.boot_template(harness.TEMPLATE)
    for n in range(ROUNDS):
        if SOUND:
            (plain, sound), wav, threads = sound_round()
            print("round %d: zorvane.exe /4 /r CPU, demo song: %.2f %% RecordSound=off, %.2f %% RecordSound=input "
                  "(capturing%s), difference %+.2f points; its threads: %s" %
                  (n + 1, plain, sound, "" if wav else ": NO .wav", sound - plain,
                   ", ".join("%s %.2f %%" % (name, share) for _, name, share in threads)), flush=True)
            continue
        (plain, recording), rate = one_round()
        print("round %d: zorvane.exe /4 CPU, demo song: %.1f %% not recording, %.1f %% recording (/r), "
              "difference %+.1f points; file grows %.1f KB/s" % (n + 1, plain, recording, recording - plain,
                                                                 rate / 1024), flush=True)


if __name__ == "__main__":
    main()
