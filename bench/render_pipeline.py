"""Speed and peak memory of making a video of a recording: refrender --video
side by side with the shell script that did it before (scripts/render-video.sh
of an earlier commit, run with the same refrender), for a recording of the
demo song on four units in high-speed mode, at zoom 1 and 3, held to a number
of cores; then where refrender --video's time goes.

  python3 bench/render_pipeline.py --refrender build/bench/refrender [--cores 4] [--seconds 60]
                                   [--zooms 1,3] [--rounds 1] [--before COMMIT] [--split-only]
  python3 bench/render_pipeline.py --refrender build/bench/refrender --fit [--sizes 1920x1080,3840x2160]
                                   [--song FILE.mid] [--rows-used] [--cores 4] [--seconds 60] [--rounds 1]

--fit times --size S --scale fit side by side with --size S (the whole zoom
below it) for each size, on the demo song or a recording of a MIDI song
(--song, 4 units, normal speed), with --rows used on both when asked.

Memory is the largest sum of the resident sizes of the whole process tree,
sampled every 20 ms from /proc; cores used is the processor time the tree
took over its wall time. The time split runs each stage alone, one pipe, and
gives the processor time per frame: drawing the frames (as raw planes), the
pipe into ffmpeg (reading them, nothing else), enlarging them (ffmpeg's
neighbour scaler) and coding them (libx264, lossless), and joining the parts."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# The last commit whose scripts/render-video.sh made the video itself.
BEFORE = "688d206"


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


def run(cmd, cores, env=None, shell=False, said=None):
    """(wall seconds, peak KiB of the whole tree, processor seconds); what
    the command wrote goes to `said` when given."""
    before = os.times()
    start = time.monotonic()
    if shell:
        cmd = ["bash", "-o", "pipefail", "-c", cmd]
    proc = subprocess.Popen(["taskset", "-c", cores] + cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    peak = 0
    while proc.poll() is None:
        peak = max(peak, sum(rss_kib(p) for p in tree(proc.pid)))
        time.sleep(0.02)
    wall = time.monotonic() - start
    out = proc.stdout.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(cmd), out))
    if said is not None:
        said.append(out)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, peak, cpu


def script_before(commit, folder):
    """The video script of `commit`, with the helpers it sources."""
    os.makedirs(os.path.join(folder, "scripts"))
    for name in ("render-video.sh", "common.sh"):
        text = subprocess.run(["git", "-C", ROOT, "show", "%s:scripts/%s" % (commit, name)], stdout=subprocess.PIPE,
                              check=True).stdout
        with open(os.path.join(folder, "scripts", name), "wb") as f:
            f.write(text)
    return os.path.join(folder, "scripts", "render-video.sh")


def fit_beside_zoom(a, refrender, cores, used, tmp):
    """--size S --scale fit against --size S, one after the other in each round."""
    rec = os.path.join(tmp, "fit.zrec")
    if a.song:
        frames = a.seconds * 125 // 4
        source = [refrender, "--song", a.song, "--units", "4", "--frames", str(frames), "--record", rec]
        what = "%s, 4 units" % os.path.basename(a.song)
    else:
        frames = a.seconds * 125 // 2
        source = [refrender, "--demo", "--units", "4", "--high-speed", "--frames", str(frames), "--record", rec]
        what = "demo song, 4 units, high-speed"
    subprocess.run(source, check=True)
    rows = ["--rows", "used"] if a.rows_used else []
    print("%s%s, %d s (%d frames), on %d cores (%s)" % (what, ", --rows used" if rows else "", a.seconds, frames,
                                                       used, cores))
    print("%-10s %-30s %8s %8s %9s %10s %8s" % ("size", "picture", "wall s", "fps", "peak MB", "cores used",
                                                "time"))
    for size in a.sizes.split(","):
        walls = {False: [], True: []}
        for _ in range(a.rounds):
            for fit in (False, True):
                cmd = [refrender, "--replay", rec, "--video", os.path.join(tmp, "fit.mp4"), "--size", size,
                       "--force"] + rows + (["--scale", "fit"] if fit else [])
                said = []
                wall, peak, cpu = run(cmd, cores, said=said)
                walls[fit].append(wall)
                picture = picture_of(said[0])
                ratio = "" if not fit else "%.2fx" % (wall / walls[False][-1])
                print("%-10s %-30s %8.1f %8.1f %9.0f %10.1f %8s" % (size, picture, wall, frames / wall,
                                                                    peak / 1024.0, cpu / wall, ratio), flush=True)
        if a.rounds > 1:
            print("%-10s %-30s %8.2fx (medians of %d rounds)" % (size, "fit beside zoom", median(walls[True]) /
                                                                  median(walls[False]), a.rounds))


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def picture_of(said):
    """What a video's first line says of its picture: "zoom 1" or "scale 1.543, 1413 x 1080"."""
    for line in said.splitlines():
        if line.startswith("rendering ") and "(" in line:
            return line[line.index("(") + 1:line.index(")")]
    return "?"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--refrender", required=True)
    ap.add_argument("--cores", type=int, default=4)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--zooms", default="1,3")
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--before", default=BEFORE, help="the commit whose render-video.sh to compare with")
    ap.add_argument("--split-only", action="store_true", help="only where the time goes")
    ap.add_argument("--fit", action="store_true", help="--scale fit beside the whole zoom below it")
    ap.add_argument("--sizes", default="1920x1080,3840x2160", help="the frame sizes --fit measures")
    ap.add_argument("--song", help="with --fit: a MIDI song to record instead of the demo song")
    ap.add_argument("--rows-used", action="store_true", help="with --fit: --rows used on both")
    a = ap.parse_args()
    refrender = os.path.abspath(a.refrender)
    available = sorted(os.sched_getaffinity(0))
    if len(available) < a.cores:
        print("note: only %d cores here; measuring on those" % len(available))
    cores = ",".join(str(c) for c in available[:a.cores])
    used = len(available[:a.cores])
    frames = a.seconds * 125 // 2  # 62.5 frames a second in high-speed mode
    if a.fit:
        with tempfile.TemporaryDirectory() as tmp:
            fit_beside_zoom(a, refrender, cores, used, tmp)
        return
    with tempfile.TemporaryDirectory() as tmp:
        rec = os.path.join(tmp, "demo.zrec")
        subprocess.run([refrender, "--demo", "--units", "4", "--high-speed", "--frames", str(frames), "--record", rec],
                       check=True)
        old = script_before(a.before, os.path.join(tmp, "before"))
        env = dict(os.environ, ZORVANE_REFRENDER=refrender)
        print("demo song, 4 units, high-speed, %d s (%d frames), on %d cores (%s)" % (a.seconds, frames, used, cores))
        print("%-24s %-5s %-10s %8s %8s %10s %9s %10s" % ("pipeline", "zoom", "size", "wall s", "fps", "x realtime",
                                                       "peak MB", "cores used"))
        zooms = [int(z) for z in a.zooms.split(",")]
        for zoom in zooms if not a.split_only else []:
            for _ in range(a.rounds):
                for name, cmd in [("render-video.sh before", ["bash", old, rec, os.path.join(tmp, "old.mp4"), "--zoom",
                                                               str(zoom)]),
                                  ("refrender --video", [refrender, "--replay", rec, "--video", os.path.join(tmp, "new.mp4"),
                                                         "--zoom", str(zoom), "--quiet", "--force"])]:
                    wall, peak, cpu = run(cmd, cores, env)
                    print("%-24s %-5d %-10s %8.1f %8.1f %10.2f %9.0f %10.1f" % (
                        name, zoom, "%dx%d" % (1600 * zoom, 700 * zoom), wall, frames / wall, a.seconds / wall,
                        peak / 1024.0, cpu / wall), flush=True)
                    for out in ("old.mp4", "new.mp4"):
                        if os.path.exists(os.path.join(tmp, out)):
                            os.unlink(os.path.join(tmp, out))

        print("\nwhere refrender --video's processor time goes, per frame (each stage alone, one pipe)")
        print("%-5s %9s %9s %10s %9s %9s %9s" % ("zoom", "drawing", "the pipe", "enlarging", "coding", "joining",
                                                "in all"))
        # As --video's frame sources draw them: planes, handed to the pipe.
        draw = "%s --replay %s --raw --planar --zero-copy" % (refrender, rec)
        raw = "-f rawvideo -pixel_format yuv444p -video_size 1600x700 -framerate 125/2 -i -"
        x264 = ("-c:v libx264 -preset ultrafast -qp 0 -colorspace rgb "
                "-x264-params threads=1:cabac=1:partitions=i4x4:rc-lookahead=0:sync-lookahead=0:bframes=0")
        for zoom in zooms:
            scale = "-vf scale=iw*%d:ih*%d:flags=neighbor" % (zoom, zoom) if zoom > 1 else ""
            part = os.path.join(tmp, "part.mp4")
            stages = [draw + " >/dev/null",
                      draw + " | ffmpeg -v error " + raw + " -f null -",
                      draw + " | ffmpeg -v error " + raw + " " + scale + " -f null -",
                      draw + " | ffmpeg -v error -y " + raw + " " + scale + " " + x264 + " " + part,
                      "ffmpeg -v error -y -i %s -c copy -movflags +faststart %s" % (part, os.path.join(tmp, "j.mp4"))]
            cpu = [run(s, cores, shell=True)[2] for s in stages]
            split = [cpu[0], cpu[1] - cpu[0], cpu[2] - cpu[1], cpu[3] - cpu[2], cpu[4]]
            print("%-5d %s %9.1f" % (zoom, " ".join("%6.2f ms" % (1000 * c / frames) for c in split),
                                     1000 * sum(split) / frames), flush=True)


if __name__ == "__main__":
    main()
