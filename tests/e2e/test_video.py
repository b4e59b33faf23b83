"""refrender --video as a user meets it, on the host with Debian's ffmpeg: a
lossless video coded in parts side by side is the replay frame for frame;
--size centres the picture, exact, on the display's idle grey; progress is
one line kept up to date on a terminal, a line a tenth elsewhere, none with
--quiet; an existing video is kept unless --force; a damaged recording
gives one message and the frames before the damage; Ctrl-C ends the
children and leaves nothing; without ffmpeg it says where to get one and
writes nothing; and the manners of the command line (--help, no arguments,
a folder that does not exist)."""
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

WORK = tempfile.mkdtemp(prefix="video-", dir=os.environ.get("ZORVANE_E2E_WORK"))
FRAMES = 400  # 12.8 s of the demo song: enough for parts
IDLE_GREY = bytes([0x30, 0x30, 0x30])


def path(name):
    return os.path.join(WORK, name)


def demo():
    rec = path("demo.zrec")
    if not os.path.exists(rec):
        refrender("--demo", "--units", "2", "--frames", FRAMES, "--record", rec)
    return rec


def run(*args, env=None, timeout=600):
    r = subprocess.run([REFRENDER] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=timeout, env=env)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def frames_of(video, *ffmpeg_args):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", video] + list(ffmpeg_args) +
                          ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, check=True,
                          timeout=600).stdout


def png_rgb(name):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout


def pngs(rec, folder, *args):
    os.makedirs(folder, exist_ok=True)
    refrender("--replay", rec, "--png", folder, *args)
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder))]


def left_behind():
    return [n for n in os.listdir(WORK) if n.startswith(".")]


def frame_hashes(source, *ffmpeg_input):
    out = subprocess.run(["ffmpeg", "-v", "error"] + list(ffmpeg_input) + ["-pix_fmt", "rgb24", "-f", "framemd5", "-"],
                         stdin=source, stdout=subprocess.PIPE, check=True, timeout=600).stdout.decode()
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def test_a_video_coded_in_parts_is_the_replay_frame_for_frame():
    rec = demo()
    out = path("zoom2.mp4")
    rc, text, errors = run("--replay", rec, "--video", out, "--zoom", 2, "--from", 0.5)
    check(rc == 0, errors)
    check(" in 1 part\n" not in errors and " parts\n" in errors, "not coded in parts: %s" % errors)
    check("video: %s, %d frames of 1832 x 1400 at 125/4 frames a second" % (out, FRAMES - 16) in text, text)
    # Every frame is the replay's own picture, the frames where one part
    # meets the next too.
    replay = subprocess.Popen([REFRENDER, "--replay", rec, "--raw", "--zoom", "2", "--from", "0.5"],
                              stdout=subprocess.PIPE)
    expected = frame_hashes(replay.stdout, "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "1832x1400",
                            "-framerate", "125/4", "-i", "-")
    check(replay.wait() == 0, "refrender --raw failed")
    decoded = frame_hashes(None, "-i", out)
    check(len(expected) == FRAMES - 16, "%d frames replayed" % len(expected))
    check(decoded == expected, "%d frames decoded, %d differ from the replay's" % (
        len(decoded), sum(a != b for a, b in zip(decoded, expected)) + abs(len(decoded) - len(expected))))
    # And the PNG pictures themselves, around the middle of the range.
    size = 1832 * 1400 * 3
    middle = (FRAMES - 16) // 2
    pictures = pngs(rec, path("zoom2-png"), "--zoom", 2, "--from", (16 + middle - 1.5) * 0.032,
                    "--to", (16 + middle + 1.5) * 0.032)
    decoded = frames_of(out, "-vf", "select=gte(n\\,%d)" % (middle - 1), "-vsync", "0", "-frames:v", "3")
    check(len(pictures) == 3 and all(decoded[i * size:(i + 1) * size] == png_rgb(p) for i, p in enumerate(pictures)),
          "the frames around %d differ from --png (%s)" % (middle, pictures))
    check(not left_behind(), "work files left: %s" % left_behind())


def test_a_size_for_video_sites_centres_the_picture_exactly_on_idle_grey():
    rec = demo()
    cases = [("1920x1080", 1920, 1080, 1), ("3840x2160", 3840, 2160, 3), ("2753x2101", 2753, 2101, 3)]
    for size, width, height, zoom in cases:
        out = path("size-%s.mp4" % size)
        rc, text, errors = run("--replay", rec, "--video", out, "--size", size, "--from", 6, "--to", 6.1)
        check(rc == 0, "%s: %s" % (size, errors))
        check("(zoom %d)" % zoom in errors, "%s: %s" % (size, errors))
        frame = frames_of(out, "-frames:v", "1")
        check(len(frame) == width * height * 3, "%s: a frame of %d bytes" % (size, len(frame)))
        picture = png_rgb(pngs(rec, path("size-png-%d" % zoom), "--zoom", zoom, "--from", 6, "--to", 6.04)[0])
        w, h = 916 * zoom, 700 * zoom
        left, top = (width - w) // 2, (height - h) // 2
        inside = b"".join(frame[((top + y) * width + left) * 3:((top + y) * width + left + w) * 3] for y in range(h))
        check(inside == picture, "%s: the picture at (%d, %d) is not the replay's at zoom %d" % (size, left, top, zoom))
        row = width * 3
        border = [frame[y * row:(y + 1) * row] for y in list(range(top)) + list(range(top + h, height))]
        border += [frame[y * row:y * row + left * 3] + frame[y * row + (left + w) * 3:(y + 1) * row]
                   for y in range(top, top + h)]
        check(all(b == IDLE_GREY * (len(b) // 3) for b in border), "%s: the border is not all idle grey" % size)
    for args, message in [(["--size", "900x720"], "too small"), (["--size", "1920x1080", "--zoom", "2"], "not both"),
                          (["--size", "wide"], "WIDTHxHEIGHT")]:
        rc, text, errors = run("--replay", rec, "--video", path("refused.mp4"), *args)
        check(rc in (1, 2) and message in errors, "%s: exit %d: %s" % (args, rc, errors))
        check(not os.path.exists(path("refused.mp4")), "%s wrote a video" % args)


def test_a_video_in_another_theme_is_its_pictures_on_that_themes_idle_grey():
    rec = demo()
    out = path("themed.mp4")
    rc, text, errors = run("--replay", rec, "--video", out, "--size", "1920x1080", "--theme", "high-contrast",
                           "--from", 6, "--to", 6.1)
    check(rc == 0, errors)
    frame = frames_of(out, "-frames:v", "1")
    picture = png_rgb(pngs(rec, path("themed-png"), "--theme", "high-contrast", "--from", 6, "--to", 6.04)[0])
    left, top = (1920 - 916) // 2, (1080 - 700) // 2
    inside = b"".join(frame[((top + y) * 1920 + left) * 3:((top + y) * 1920 + left + 916) * 3] for y in range(700))
    check(inside == picture, "the themed video's picture is not the themed replay's")
    check(frame[:3] == bytes([0x3A, 0x3A, 0x3A]), "the border is not the theme's idle grey: %s" % frame[:3].hex())
    check(not left_behind(), "work files left: %s" % left_behind())


def test_progress_on_a_terminal_in_a_log_and_quiet():
    rec = demo()
    rc, text, errors = run("--replay", rec, "--video", path("log.mp4"))
    lines = [l for l in errors.splitlines() if l.startswith("frames ")]
    # A line a tenth at most: a fast machine may pass several tenths between
    # two reports of the encoders, or all of them before the first.
    done = [int(l.split()[1]) for l in lines]
    check(rc == 0 and 1 <= len(lines) <= 10 and done == sorted(set(done)) and
          lines[-1].startswith("frames %d of %d (100 %%)" % (FRAMES, FRAMES)), "progress in a log: %r" % errors)
    check(all(" frames a second" in l for l in lines[1:]), "no rate: %r" % lines)
    rc, text, errors = run("--replay", rec, "--video", path("quiet.mp4"), "--quiet")
    check(rc == 0 and errors == "" and "video: " in text, "--quiet: %r %r" % (text, errors))
    # On a terminal: one line rewritten in place, ended once.
    master, slave = pty.openpty()
    p = subprocess.Popen([REFRENDER, "--replay", rec, "--video", path("tty.mp4")], stdout=subprocess.DEVNULL,
                         stderr=slave)
    os.close(slave)
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], 120)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    check(p.wait(timeout=120) == 0, "on a terminal: exit %s: %r" % (p.returncode, shown))
    text = shown.decode(errors="replace").replace("\r\n", "\n")  # the terminal's own line ends
    updates = text.split("\r")
    check(len(updates) >= 3 and text.count("\n") == 2, "the terminal got %r" % text)
    check("frames %d of %d (100 %%)" % (FRAMES, FRAMES) in updates[-1], "the last update: %r" % updates[-1])


def test_an_existing_video_is_kept_unless_forced_and_folders_are_named():
    rec = demo()
    out = path("kept.mp4")
    with open(out, "wb") as f:
        f.write(b"someone's video")
    rc, text, errors = run("--replay", rec, "--video", out, "--to", 3)
    check(rc == 1 and "exists; give --force" in errors, "exit %d: %s" % (rc, errors))
    check(open(out, "rb").read() == b"someone's video", "the existing video was touched")
    rc, text, errors = run("--replay", rec, "--video", out, "--to", 3, "--force")
    check(rc == 0 and open(out, "rb").read(4) != b"some", "--force: exit %d: %s" % (rc, errors))
    missing = path("no-such-folder")
    rc, text, errors = run("--replay", rec, "--video", os.path.join(missing, "x.mp4"))
    check(rc == 1 and "the folder %s does not exist" % missing in errors, "exit %d: %s" % (rc, errors))
    rc, text, errors = run("--replay", rec, "--png", os.path.join(missing, "sub"))
    check(rc == 1 and "the folder %s does not exist" % os.path.join(missing, "sub") in errors,
          "--png: exit %d: %s" % (rc, errors))
    check(not os.path.exists(missing), "a folder was made")
    rc, text, errors = run("--replay", rec, "--video", path("x.avi"))
    check(rc == 2 and ".mp4 or .mkv" in errors, "exit %d: %s" % (rc, errors))


def test_help_and_no_arguments():
    rc, text, errors = run("--help")
    check(rc == 0 and text.startswith("usage: refrender --replay FILE.zrec --video OUT.mp4"), "--help: %r" % text)
    for needed in ("--size WxH", "--audio-song-start", "--ffmpeg PATH", "--force", "--quiet", "--png DIR", "--midi",
                   "--scenario FILE"):
        check(needed in text, "--help does not say %s" % needed)
    check(text.index("--replay") < text.index("--scenario"), "--replay comes first")
    rc, text, errors = run()
    check(rc == 2 and errors.startswith("usage: refrender --replay") and text == "", "no arguments: %d %r" % (rc, errors))


def test_a_damaged_recording_gives_one_message_and_the_frames_before_it():
    rec = demo()
    cut = path("cut.zrec")
    data = open(rec, "rb").read()
    with open(cut, "wb") as f:
        f.write(data[:len(data) * 6 // 10])
    before = run("--replay", cut, "--info")[1].splitlines()
    frames = int(next(l.split()[1] for l in before if l.startswith("range_frames ")))
    out = path("cut.mp4")
    rc, text, errors = run("--replay", cut, "--video", out, "--zoom", 2)
    check(rc == 1, "exit %d: %s" % (rc, errors))
    messages = [l for l in errors.splitlines() if l.startswith("refrender:")]
    check(len(messages) == 1 and "the video holds the %d frames before it" % frames in messages[0],
          "messages: %s" % messages)
    check(len(frames_of(out)) == frames * 1832 * 1400 * 3, "the video does not hold the %d frames" % frames)


def children_of(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    return out


def test_ctrl_c_ends_the_children_and_leaves_nothing():
    rec = path("long.zrec")
    refrender("--demo", "--units", "4", "--frames", 3000, "--record", rec)
    out = path("interrupted.mp4")
    p = subprocess.Popen([REFRENDER, "--replay", rec, "--video", out, "--zoom", "3"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    deadline = time.time() + 120
    children = []
    while time.time() < deadline and p.poll() is None:
        children = children_of(p.pid)
        work = [os.path.join(WORK, n) for n in left_behind()]
        if len(children) >= 2 and any(os.listdir(w) for w in work if os.path.isdir(w)):
            break
        time.sleep(0.1)
    check(p.poll() is None and len(children) >= 2, "the video did not get under way")
    p.send_signal(signal.SIGINT)
    _, errors = p.communicate(timeout=120)
    check(p.returncode == 130 and b"interrupted" in errors, "exit %s: %r" % (p.returncode, errors))
    check(not os.path.exists(out) and not left_behind(), "left behind: %s" % left_behind())
    alive = [c for c in children if os.path.exists("/proc/%d" % c) and
             open("/proc/%d/stat" % c).read().rsplit(")", 1)[1].split()[0] != "Z"]
    check(not alive, "children still running: %s" % alive)


def test_without_ffmpeg_it_says_where_to_get_one_and_writes_nothing():
    rec = demo()
    bare = path("bare")
    os.makedirs(bare, exist_ok=True)
    alone = os.path.join(bare, "refrender")
    shutil.copy(REFRENDER, alone)
    env = dict(os.environ, PATH=bare)
    out = path("none.mp4")
    rc, text, errors = run("--replay", rec, "--video", out, env=env)
    check(rc == 1 and "no ffmpeg found" in errors and "install ffmpeg" in errors.lower(), "exit %d: %s" % (rc, errors))
    rc, text, errors = run("--replay", rec, "--video", out, "--ffmpeg", os.path.join(bare, "ffmpeg"), env=env)
    check(rc == 1 and "no such program" in errors, "--ffmpeg to nothing: exit %d: %s" % (rc, errors))
    check(not os.path.exists(out) and not left_behind(), "something was written")
    # Beside the program it is found without PATH.
    os.symlink(shutil.which("ffmpeg"), os.path.join(bare, "ffmpeg"))
    p = subprocess.run([alone, "--replay", rec, "--video", out, "--to", "2", "--quiet"], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    check(p.returncode == 0 and os.path.exists(out), "ffmpeg beside refrender: %s" % p.stdout.decode(errors="replace"))


# An ffmpeg whose encoders run out of memory with more than `threads`
# threads of their own (x264's own count included), as a 32-bit one does on
# a machine with many processors.
SHORT_OF_MEMORY = """#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
if "-progress" in args and "libx264" in args:
    threads = int(args[args.index("-threads") + 1]) if "-threads" in args else 99
    if threads > %d:
        sys.stderr.write("x264 [error]: malloc of size 28806976 failed\\nVideo encoding failed\\n")
        sys.exit(1)
os.execv(%r, ["ffmpeg"] + args)
"""


def test_an_encoder_out_of_memory_is_made_again_with_fewer_threads():
    rec = demo()
    for most in (1, 0):
        fake = path("ffmpeg-%d" % most)
        with open(fake, "w") as f:
            f.write(SHORT_OF_MEMORY % (most, shutil.which("ffmpeg")))
        os.chmod(fake, 0o755)
        out = path("memory-%d.mp4" % most)
        rc, text, errors = run("--replay", rec, "--video", out, "--compat", "--zoom", 2, "--to", 4, "--ffmpeg", fake)
        again = [l for l in errors.splitlines() if "making it again with" in l]
        check(again and all("ran out of memory with" in l and "(x264 [error]: malloc of size 28806976 failed)" in l
                            for l in again), "no word of making it again: %s" % errors)
        check(again[-1].endswith("making it again with 1"), "not down to one thread: %s" % again)
        if most:
            check(rc == 0, "exit %d: %s" % (rc, errors))
            frames = int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                         "stream=nb_read_frames", "-of", "csv=p=0", out], stdout=subprocess.PIPE,
                                        check=True).stdout)
            check(frames == 125, "%d frames in the video made again" % frames)
        else:
            check(rc == 1 and "refrender: ffmpeg ran out of memory with one encoder thread (x264 [error]: malloc"
                  in errors and "smaller --size or --zoom" in errors, "exit %d: %s" % (rc, errors))
            check(not os.path.exists(out), "a video was written")
        check(not left_behind(), "work files left: %s" % left_behind())


if __name__ == "__main__":
    try:
        run_cases([test_a_video_coded_in_parts_is_the_replay_frame_for_frame,
                   test_a_size_for_video_sites_centres_the_picture_exactly_on_idle_grey,
                   test_a_video_in_another_theme_is_its_pictures_on_that_themes_idle_grey,
                   test_progress_on_a_terminal_in_a_log_and_quiet,
                   test_an_existing_video_is_kept_unless_forced_and_folders_are_named,
                   test_help_and_no_arguments,
                   test_a_damaged_recording_gives_one_message_and_the_frames_before_it,
                   test_ctrl_c_ends_the_children_and_leaves_nothing,
                   test_without_ffmpeg_it_says_where_to_get_one_and_writes_nothing,
                   test_an_encoder_out_of_memory_is_made_again_with_fewer_threads])
    finally:
        if not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(WORK, ignore_errors=True)
