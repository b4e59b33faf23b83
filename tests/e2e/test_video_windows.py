"""refrender.exe --video under Wine with a real Windows ffmpeg (the 32-bit
build scripts/test.sh fetches): found beside refrender.exe in a folder with
a space in its name, it makes an mp4 whose decoded frames are the replay's,
--png's among them, with a tone's onset where --audio-offset puts it; with
--compat and with a --size whose picture falls between source pixels too;
a 4K --compat video on every processor, whose encoders fit in the 32-bit
ffmpeg's address space. With no ffmpeg anywhere it says where to get one
and writes nothing."""
import math
import os
import shutil
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

FFMPEG = os.environ.get("ZORVANE_WIN32_FFMPEG", "")
RATE = 48000
FRAMES = 200


def inputs(s):
    rec, wav = s.path("demo.zrec"), s.path("tone.wav")
    refrender("--demo", "--units", "2", "--frames", FRAMES, "--record", rec)
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"\0\0\0\0" * RATE + b"".join(
            struct.pack("<h", int(12000 * math.sin(2 * math.pi * 1000 * i / RATE))) * 2 for i in range(2 * RATE)))
    return rec, wav


def tools(s, with_ffmpeg=True):
    folder = s.path("My Tools")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(WIN32_DIR, "refrender.exe"), folder)
    if with_ffmpeg:
        shutil.copy(FFMPEG, folder)
    return os.path.join(folder, "refrender.exe")


def windows(s, exe, *args):
    r = subprocess.run(["wine", exe] + [s.to_windows_path(a) if isinstance(a, str) and a.startswith("/") else str(a)
                                        for a in args],
                       env=s.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=900)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def frame_hashes(source, *ffmpeg_input):
    out = subprocess.run(["ffmpeg", "-v", "error"] + list(ffmpeg_input) + ["-pix_fmt", "rgb24", "-f", "framemd5", "-"],
                         stdin=source, stdout=subprocess.PIPE, check=True, timeout=600).stdout.decode()
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def rgb(path, *args):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path] + list(args) + ["-f", "rawvideo", "-pix_fmt", "rgb24",
                                                                                "-"],
                          stdout=subprocess.PIPE, check=True, timeout=600).stdout


def onset_s(video):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-map", "0:a", "-ac", "1", "-ar", str(RATE), "-f",
                          "s16le", "-"], stdout=subprocess.PIPE, check=True, timeout=300).stdout
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return next(i for i, v in enumerate(samples) if abs(v) > 2000) / RATE, len(samples)


def test_a_video_with_sound_made_on_windows_is_the_replay_frame_for_frame():
    check(FFMPEG and os.path.exists(FFMPEG), "no Windows ffmpeg: ZORVANE_WIN32_FFMPEG (set by scripts/test.sh) is %r"
          % FFMPEG)
    with Session("video-windows") as s:
        rec, wav = inputs(s)
        exe = tools(s)
        out = s.path("show.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", out, "--zoom", 2, "--audio", wav,
                                   "--audio-offset", "0.5")
        check(rc == 0 and "video: " in text, "refrender.exe --video: exit %d: %s %s" % (rc, text, errors))
        said = text
        check(" parts\n" in errors.replace("\r", ""), "not coded in parts: %s" % errors)
        replay = subprocess.Popen([REFRENDER, "--replay", rec, "--raw", "--zoom", "2"], stdout=subprocess.PIPE)
        expected = frame_hashes(replay.stdout, "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
                                "1832x1400", "-framerate", "125/4", "-i", "-")
        check(replay.wait() == 0 and len(expected) == FRAMES, "%d frames replayed" % len(expected))
        decoded = frame_hashes(None, "-i", out, "-map", "0:v")
        check(decoded == expected, "%d frames decoded, %d differ from the replay's" % (
            len(decoded), sum(a != b for a, b in zip(decoded, expected)) + abs(len(decoded) - len(expected))))
        # refrender.exe --png draws the very frames the video holds.
        pngs = s.path("pngs")
        os.makedirs(pngs)
        rc, text, errors = windows(s, exe, "--replay", rec, "--png", pngs, "--zoom", 2, "--from", 3.19, "--to", 3.26)
        check(rc == 0, "refrender.exe --png: %s" % errors)
        names = sorted(os.listdir(pngs))
        size = 1832 * 1400 * 3
        first = int(names[0][6:12])
        frames = rgb(out, "-vf", "select=gte(n\\,%d)" % first, "-vsync", "0", "-frames:v", str(len(names)))
        check(len(names) == 2 and all(frames[i * size:(i + 1) * size] == rgb(os.path.join(pngs, n))
                                      for i, n in enumerate(names)), "the video's frames differ from --png %s" % names)
        codec = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                                "-of", "csv=p=0", out], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        # ffmpeg before 4.2 cannot put ALAC in MP4: refrender says so and takes FLAC.
        check(codec == "alac" or (codec == "flac" and "cannot put ALAC in MP4" in said), "sound coded as %s: %s"
              % (codec, said))
        at, samples = onset_s(out)
        print("Windows ffmpeg: the tone starts at %.4f s (expected 1.5000 s)" % at, flush=True)
        check(abs(at - 1.5) <= 0.005, "the tone starts at %.4f s, not 1.5 s" % at)
        check(samples == FRAMES * 32 * RATE // 1000, "%d samples for %d frames" % (samples, FRAMES))

        # 4:2:0 with AAC, and a size whose picture's corner falls between
        # source pixels (the enlarged source is cut).
        compat = s.path("compat.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", compat, "--compat", "--zoom", 2, "--audio", wav,
                                   "--audio-offset", "-0.25", "--to", 3)
        check(rc == 0, "--compat: exit %d: %s" % (rc, errors))
        at, _ = onset_s(compat)
        check(abs(at - 0.75) <= 0.005, "--compat: the tone starts at %.4f s" % at)
        sized = s.path("sized.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", sized, "--size", "2753x2101", "--from", 5,
                                   "--to", 5.1)
        check(rc == 0, "--size: exit %d: %s" % (rc, errors))
        picture = s.path("zoom3")
        os.makedirs(picture)
        refrender("--replay", rec, "--png", picture, "--zoom", 3, "--from", 5, "--to", 5.03)
        expected = rgb(os.path.join(picture, sorted(os.listdir(picture))[0]))
        frame = rgb(sized, "-frames:v", "1")
        inside = b"".join(frame[(y * 2753 + 2) * 3:(y * 2753 + 2 + 2748) * 3] for y in range(2100))
        check(inside == expected, "the sized picture at (2, 0) is not the replay's at zoom 3")


def test_a_4k_compat_video_on_every_processor_fits_the_32_bit_ffmpeg():
    """x264 left to itself takes 1.5 threads a core, and on many cores their
    frames fill the 4 GB of the 32-bit ffmpeg (malloc of size 28807168
    failed); refrender plans the encoders into that space instead, and
    where nothing fits names the cause and the remedy."""
    check(FFMPEG and os.path.exists(FFMPEG), "no Windows ffmpeg: ZORVANE_WIN32_FFMPEG is %r" % FFMPEG)
    frames = 160  # 5 s: enough for two parts
    with Session("video-windows-4k") as s:
        rec = s.path("short.zrec")
        refrender("--demo", "--units", "2", "--frames", frames, "--record", rec)
        exe = tools(s)
        out = s.path("uhd.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", out, "--size", "3840x2160", "--compat")
        cores = len(os.sched_getaffinity(0))
        print("4K --compat on %d processors: %s" % (cores, " / ".join(
            l for l in errors.replace("\r", "").splitlines() if not l.startswith("frames "))), flush=True)
        check(rc == 0 and "video: " in text, "exit %d: %s %s" % (rc, text, errors))
        check("--compat at zoom 3: 4:2:0 video has one colour for each 2 x 2 pixels" in errors,
              "no warning of the odd zoom: %s" % errors)
        if cores * 3 // 2 > 8:  # more threads than fit in 4 GB at 4K
            check("ffmpeg is a 32-bit x86 program, with 4 GB of address space for each encoder" in errors and
                  " in 2 parts\n" in errors.replace("\r", ""), "not planned for a 32-bit ffmpeg: %s" % errors)
        # Every frame is the replay's, within what 4:2:0 at crf 12 and an
        # odd zoom keep (about 40 dB), in its place where the parts meet
        # too: a frame one off scores 22 to 35 dB unless nothing moved.
        replay = subprocess.Popen([REFRENDER, "--replay", rec, "--raw", "--pad", "1280x720+182+10"],
                                  stdout=subprocess.PIPE)
        stats = s.path("psnr.txt")
        subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
                        "1280x720", "-framerate", "125/4", "-i", "-", "-lavfi",
                        "[0:v]format=rgb24[a];[1:v]scale=iw*3:ih*3:flags=neighbor,format=rgb24[b];"
                        "[a][b]psnr=stats_file=%s" % stats, "-f", "null", "-"],
                       stdin=replay.stdout, check=True, timeout=600)
        replay.stdout.close()
        check(replay.wait() == 0, "refrender --raw failed")
        scores = [float(w.split(":")[1]) for line in open(stats) for w in line.split() if w.startswith("psnr_avg:")]
        print("PSNR against the replay: %.2f to %.2f dB over %d frames" % (min(scores), max(scores), len(scores)),
              flush=True)
        check(len(scores) == frames and min(scores) >= 38, "%d frames, the worst %.2f dB" % (len(scores), min(scores)))

        # The same ffmpeg marked as a program that keeps to 2 GB: at 4K not
        # even one encoder thread fits, and refrender says why and what to do.
        ffmpeg = os.path.join(os.path.dirname(exe), "ffmpeg.exe")
        with open(ffmpeg, "r+b") as f:
            header = struct.unpack_from("<I", f.read(64), 0x3C)[0] + 22
            f.seek(header)
            flags = struct.unpack("<H", f.read(2))[0]
            f.seek(header)
            f.write(struct.pack("<H", flags & ~0x0020))  # no longer large address aware
        small = s.path("small.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", small, "--size", "3840x2160", "--compat",
                                   "--to", 2)
        check(rc == 1 and "with 2 GB of address space for each encoder: 1 encoder thread" in errors and
              "refrender: ffmpeg ran out of memory with one encoder thread (x264 [error]: malloc of size" in errors and
              "ffmpeg.exe is a 32-bit program: it has at most 2 GB to work in" in errors and
              "Use a 64-bit ffmpeg" in errors, "exit %d: %s" % (rc, errors))
        check(not os.path.exists(small) and not [n for n in os.listdir(s.tmp) if n.startswith(".")],
              "something was written: %s" % os.listdir(s.tmp))


def test_without_ffmpeg_on_windows_it_says_where_to_get_one():
    with Session("video-windows-none") as s:
        rec, _ = inputs(s)
        exe = tools(s, with_ffmpeg=False)
        out = s.path("none.mp4")
        rc, text, errors = windows(s, exe, "--replay", rec, "--video", out)
        check(rc == 1 and "no ffmpeg found" in errors and "winget install ffmpeg" in errors, "exit %d: %s" % (rc, errors))
        check(not os.path.exists(out) and not [n for n in os.listdir(s.tmp) if n.startswith(".")],
              "something was written: %s" % os.listdir(s.tmp))


if __name__ == "__main__":
    run_cases([test_a_video_with_sound_made_on_windows_is_the_replay_frame_for_frame,
               test_a_4k_compat_video_on_every_processor_fits_the_32_bit_ffmpeg,
               test_without_ffmpeg_on_windows_it_says_where_to_get_one])
