"""Sound in the video, and a video coded in parts side by side that is still
the replay frame for frame. Sound: scripts/render-video.sh --audio lays a generated file
(a second of silence, then a tone) under a recording, moved in its samples
by a positive or negative offset or by the time it started; the tone's
onset in the decoded output lies within 5 ms of where it must, the sound is
lossless (AAC with --compat) and ends with the video, and a file that is not
audio is refused with no output left behind. Runs on the host alone."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SOURCE_DIR, check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

SCRIPT = os.path.join(SOURCE_DIR, "scripts", "render-video.sh")
RATE = 48000
SILENCE_S = 1.0
FRAMES = 200  # 6.4 s at 32 ms a frame: enough for the video to be coded in parts
WORK = tempfile.mkdtemp(prefix="video-sound-", dir=os.environ.get("ZORVANE_E2E_WORK"))


def path(name):
    return os.path.join(WORK, name)


def make_inputs():
    rec = path("demo.zrec")
    if not os.path.exists(rec):
        refrender("--demo", "--units", "1", "--frames", FRAMES, "--record", rec)
        with wave.open(path("tone.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            silence = int(SILENCE_S * RATE)
            w.writeframes(b"\0\0" * silence + b"".join(
                struct.pack("<h", int(12000 * math.sin(2 * math.pi * 1000 * i / RATE))) for i in range(2 * RATE)))
    return rec, path("tone.wav")


def render(*args):
    r = subprocess.run(["bash", SCRIPT] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=600, env=dict(os.environ, ZORVANE_REFRENDER=REFRENDER))
    return r.returncode, r.stdout.decode(errors="replace")


def audio_of(video):
    """The sound as ffmpeg decodes it (edit lists applied), mono 16 bit."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-map", "0:a", "-ac", "1", "-ar", str(RATE), "-f", "s16le",
                          "-"], stdout=subprocess.PIPE, check=True, timeout=300).stdout
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def onset_s(samples):
    return next(i for i, v in enumerate(samples) if abs(v) > 2000) / RATE


def codec_of(video):
    return subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                           "-of", "csv=p=0", video], stdout=subprocess.PIPE, check=True).stdout.decode().strip()


def test_the_tones_onset_lands_where_the_offset_puts_it():
    rec, tone = make_inputs()
    rc, text = render(rec, path("plain.mp4"))
    check(rc == 0, text)
    shown = text.split("first frame shown at ")[1].split(" (")[0]
    date, clock, zone = shown.split()
    h, m, s = clock.split(":")
    late = "%s %s:%s:%06.3f %s" % (date, h, m, float(s) + 0.25, zone)  # the same minute in this recording
    video_s = FRAMES * 0.032
    cases = [  # (switches, where the tone must begin, codec)
        (["--audio-offset", "0.5"], SILENCE_S + 0.5, "alac"),
        (["--audio-offset", "-0.7"], SILENCE_S - 0.7, "alac"),
        (["--audio-starts-at", late], SILENCE_S + 0.25, "alac"),
        (["--audio-offset", "-0.3", "--compat", "--zoom", "2"], SILENCE_S - 0.3, "aac"),
    ]
    for i, (switches, expected, codec) in enumerate(cases):
        out = path("case%d.mp4" % i)
        rc, text = render(rec, out, "--audio", tone, *switches)
        check(rc == 0, "%s: %s" % (switches, text))
        samples = audio_of(out)
        at = onset_s(samples)
        print("%s: onset at %.4f s, expected %.4f s" % (" ".join(switches), at, expected), flush=True)
        check(abs(at - expected) <= 0.005, "%s: the tone starts at %.4f s, not %.4f s" % (switches, at, expected))
        check(codec_of(out) == codec, "%s: sound coded as %s" % (switches, codec_of(out)))
        # It ends with the video: to the sample when lossless, within an
        # AAC frame otherwise.
        slack = 0 if codec != "aac" else 1024
        check(abs(len(samples) - video_s * RATE) <= slack,
              "%s: %d samples of sound for %.3f s of video" % (switches, len(samples), video_s))


def frame_hashes(source, *ffmpeg_input):
    out = subprocess.run(["ffmpeg", "-v", "error"] + list(ffmpeg_input) + ["-pix_fmt", "rgb24", "-f", "framemd5", "-"],
                         stdin=source, stdout=subprocess.PIPE, check=True, timeout=600).stdout.decode()
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def test_the_lossless_video_joined_from_parts_is_the_replay_frame_for_frame():
    rec, _ = make_inputs()
    out = path("zoom2.mp4")
    rc, text = render(rec, out, "--zoom", "2", "--from", "0.5")
    check(rc == 0, text)
    check(" part(s)" in text and " in 1 part(s)" not in text, "not coded in parts: %s" % text)
    replay = subprocess.Popen([REFRENDER, "--replay", rec, "--raw", "--zoom", "2", "--from", "0.5"],
                              stdout=subprocess.PIPE)
    expected = frame_hashes(replay.stdout, "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "1148x1400",
                            "-framerate", "125/4", "-i", "-")
    check(replay.wait() == 0, "refrender --raw failed")
    decoded = frame_hashes(None, "-i", out)
    check(len(expected) == FRAMES - 16, "%d frames replayed" % len(expected))
    check(decoded == expected, "%d frames decoded, %d differ from the replay's" % (
        len(decoded), sum(a != b for a, b in zip(decoded, expected)) + abs(len(decoded) - len(expected))))


def test_a_file_that_is_not_audio_is_refused_and_nothing_is_written():
    rec, _ = make_inputs()
    bogus = path("notes.txt")
    with open(bogus, "w") as f:
        f.write("not a sound\n" * 100)
    out = path("refused.mp4")
    before = set(os.listdir(WORK))
    rc, text = render(rec, out, "--audio", bogus, "--audio-offset", "0")
    check(rc != 0 and "holds no sound ffmpeg can read" in text, "exit %d: %s" % (rc, text))
    check(set(os.listdir(WORK)) == before, "files left behind: %s" % (set(os.listdir(WORK)) - before))
    for switches, message in [(["--audio", path("tone.wav")], "needs one of"),
                              (["--audio-offset", "1"], "need --audio"),
                              (["--audio", path("tone.wav"), "--audio-offset", "soon"], "takes seconds"),
                              (["--audio", path("tone.wav"), "--audio-starts-at", "yesterday-ish"], "takes a time")]:
        rc, text = render(rec, out, *switches)
        check(rc != 0 and message in text, "%s: exit %d: %s" % (switches, rc, text))
        check(not os.path.exists(out), "%s left %s" % (switches, out))


if __name__ == "__main__":
    try:
        run_cases([test_the_tones_onset_lands_where_the_offset_puts_it,
                   test_the_lossless_video_joined_from_parts_is_the_replay_frame_for_frame,
                   test_a_file_that_is_not_audio_is_refused_and_nothing_is_written])
    finally:
        if not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(WORK, ignore_errors=True)
