"""Frames a second and peak memory of scripts/render-video.sh, the whole
pipeline (refrender --replay piping frames into ffmpeg), for a recording
of the demo song on four units in high-speed mode, at zoom 1 and 3, held to
a number of cores.

  python3 bench/render_pipeline.py --refrender build/bench/refrender [--cores 4] [--seconds 60]

Memory is the largest sum of the resident sizes of the pipeline's processes,
sampled every 20 ms from /proc; cores used is the processor time the
pipeline took over its wall time."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def tree(pid):
    """pid and every descendant, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(cmd, cores, env):
    """(wall seconds, peak KiB of the whole tree, processor seconds)."""
    before = os.times()
    start = time.monotonic()
    proc = subprocess.Popen(["taskset", "-c", cores] + cmd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    peak = 0
    while proc.poll() is None:
        peak = max(peak, sum(rss_kib(p) for p in tree(proc.pid)))
        time.sleep(0.02)
    wall = time.monotonic() - start
    out = proc.stdout.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit("render-video.sh failed:\n" + out)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, peak, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--refrender", required=True)
    ap.add_argument("--script", default=os.path.join(ROOT, "scripts", "render-video.sh"))
    ap.add_argument("--cores", type=int, default=4)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--zooms", default="1,3")
    a = ap.parse_args()
    available = sorted(os.sched_getaffinity(0))
    if len(available) < a.cores:
        print("note: only %d cores here; measuring on those" % len(available))
    cores = ",".join(str(c) for c in available[:a.cores])
    used = len(available[:a.cores])
    frames = a.seconds * 125 // 2  # 62.5 frames a second in high-speed mode
    with tempfile.TemporaryDirectory() as tmp:
        rec = os.path.join(tmp, "demo.zrec")
        subprocess.run([a.refrender, "--demo", "--units", "4", "--high-speed", "--frames", str(frames),
                        "--record", rec], check=True)
        env = dict(os.environ, ZORVANE_REFRENDER=os.path.abspath(a.refrender))
        print("render-video.sh, demo song, 4 units, high-speed, %d s (%d frames), on %d cores (%s)"
              % (a.seconds, frames, used, cores))
        print("%-5s %-11s %8s %9s %10s %10s %11s" % ("zoom", "size", "wall s", "fps", "x realtime", "peak MB",
                                                     "cores used"))
        for zoom in (int(z) for z in a.zooms.split(",")):
            out = os.path.join(tmp, "z%d.mp4" % zoom)
            wall, peak, cpu = run(["bash", a.script, rec, out, "--zoom", str(zoom)], cores, env)
            print("%-5d %-11s %8.1f %9.1f %10.2f %10.0f %11.1f" % (
                zoom, "%dx%d" % (1600 * zoom, 700 * zoom), wall, frames / wall, a.seconds / wall, peak / 1024.0,
                cpu / wall), flush=True)
            os.unlink(out)


if __name__ == "__main__":
    main()
