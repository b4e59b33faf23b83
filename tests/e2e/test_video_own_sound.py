"""A recording's own sound in refrender --video, --wav and --info, on the
host: recordings with sound entries made by the format's own writer
(tests/e2e/host/sound_recording.cpp), their ticks' clocks jittered and
wrapping, beside a float WAV as a capture writes it, cut by a kill (stale
sizes, half a frame at its end), from two devices whose clocks drift 1000
and -500 ppm against the ticks', with a gap and a device lost between them.
A click is put where each of some key-ons is on screen: in the video it
lands on the frame that lights the key, within a millisecond, for the whole
recording and for a range; where nothing was captured the video is silent;
--wav gives the video's very sound; --no-audio leaves it out and --audio
FILE still lays another. A recording without sound, or whose sound is gone
or is no WAV, says so. Once more under Wine with the Windows ffmpeg."""
import array
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOST_DIR, WIN32_DIR, Session, check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

WRITER = os.path.join(HOST_DIR, "sound_recording")
FFMPEG_WIN32 = os.environ.get("ZORVANE_WIN32_FFMPEG", "")
if os.environ.get("ZORVANE_E2E_WORK"):
    os.makedirs(os.environ["ZORVANE_E2E_WORK"], exist_ok=True)
WORK = tempfile.mkdtemp(prefix="video-own-sound-", dir=os.environ.get("ZORVANE_E2E_WORK"))
RATE = 48000
FRAMES = 300  # 9.6 s at 32 ms
PERIOD_MS = 32
START_CLOCK = 0xFFFFF000  # timeGetTime wraps 4 s in
FIRST_TICK = 500          # the ticks' numbers do not start at 0
FRAME0_MS = 250.0         # frame 0 on screen, after the start clock
# The two devices: (first sample, start ms, end ms, ppm); the first is lost
# at 6 s and the second comes 1.5 s later.
DEVICE_A = (0, 750.0, 6000.0, 1000.0)
DEVICE_B_START_MS, DEVICE_B_PPM = 7500.0, -500.0
GAP_MS, GAP_SAMPLES = 3000.0, 2400  # silence the capture put in
CLICK_S = 0.002


def path(name):
    return os.path.join(WORK, name)


def sample_at(device, ms):
    first, start, _, ppm = device
    return first + (ms - start) / 1000.0 * RATE * (1 + ppm * 1e-6)


def key_strips(frame, width=574):
    """The keyboard strips of the unit's rows, where a lit key shows."""
    row = width * 3
    return b"".join(frame[y * row + 14 * 3:y * row + 294 * 3] for k in range(16) for y in range(34 + 35 * k, 51 + 35 * k))


def lit_frames(frames):
    return [k for k in range(1, len(frames)) if frames[k] != frames[k - 1]]


def strips_of(source_args):
    """Each frame's key strips from raw RGB frames of 574 x 700."""
    p = subprocess.Popen(source_args, stdout=subprocess.PIPE)
    size, strips = 574 * 700 * 3, []
    while True:
        frame = p.stdout.read(size)
        if len(frame) < size:
            break
        strips.append(key_strips(frame))
    p.wait()
    return strips


class Made:
    """The inputs, made once."""
    ready = False


def write_float_wav(name, frames, stale_frames=None, cut_bytes=0):
    """Stereo float as WAVE_FORMAT_EXTENSIBLE, as the capture writes it;
    its sizes those of `stale_frames` when given, `cut_bytes` cut off."""
    data = array.array("f", frames).tobytes()
    told = len(data) if stale_frames is None else stale_frames * 8
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, 2, RATE, RATE * 8, 8, 32, 22, 32, 3) + \
        bytes([3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    head = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", told)
    body = b"RIFF" + struct.pack("<I", len(head) + told) + head + data
    with open(path(name), "wb") as f:
        f.write(body[:len(body) - cut_bytes])
    return path(name)


def make_inputs():
    if Made.ready:
        return
    base = path("base.zrec")
    refrender("--demo", "--units", "1", "--frames", FRAMES, "--record", base)
    strips = strips_of([REFRENDER, "--replay", base, "--raw"])
    check(len(strips) == FRAMES, "%d frames replayed" % len(strips))
    rng = random.Random(30)
    lines = []  # (ms, order, text)
    for i in range(FRAMES):
        clock = (START_CLOCK + int(math.floor(FRAME0_MS + PERIOD_MS * i + rng.uniform(-1.5, 1.5)))) % 2 ** 32
        lines.append((FRAME0_MS + PERIOD_MS * i, 1, "tick %d %d" % (FIRST_TICK + i, clock)))
    a_end = int(round(sample_at(DEVICE_A, DEVICE_A[2])))
    device_b = (a_end, DEVICE_B_START_MS, 11000.0, DEVICE_B_PPM)
    b_end = int(round(sample_at(device_b, device_b[2])))
    gap_at = int(round(sample_at(DEVICE_A, GAP_MS)))

    def syncs(device, end):
        first, start, _, ppm = device
        n = first
        while n < end:
            ms = start + (n - first) / (RATE * (1 + ppm * 1e-6)) * 1000
            lines.append((ms, 2, "sync %d %d" % (n, round(ms * 1000 + rng.uniform(-20, 20)))))
            n += RATE // 2

    lines.append((DEVICE_A[1] - 1e-3, 0, "start 0 %d 2 32 3" % RATE))
    syncs(DEVICE_A, a_end)
    lines.append((GAP_MS, 3, "gap %d %d" % (gap_at, GAP_SAMPLES)))
    lines.append((DEVICE_A[2], 3, "stop %d 1" % a_end))
    lines.append((DEVICE_B_START_MS - 1e-3, 0, "start %d %d 2 32 3" % (a_end, RATE)))
    syncs(device_b, b_end)
    script = path("script.txt")
    with open(script, "w") as f:
        f.write("start_clock %d\n" % START_CLOCK)
        f.writelines(text + "\n" for _, _, text in sorted(lines))
    rec = path("own.zrec")
    subprocess.run([WRITER, base, rec, script], check=True, timeout=60)

    # Clicks where keys light, well inside the sound a device captured.
    def covered(ms):
        return (DEVICE_A[1] + 100 < ms < DEVICE_A[2] - 100 and abs(ms - GAP_MS) > 150) or \
            DEVICE_B_START_MS + 100 < ms < FRAME0_MS + PERIOD_MS * FRAMES - 100
    clicks = []
    for k in lit_frames(strips):
        ms = FRAME0_MS + PERIOD_MS * k
        if covered(ms) and (not clicks or k - clicks[-1] >= 6):
            clicks.append(k)
    check(len(clicks) >= 8, "only %d clicks: %s" % (len(clicks), clicks))
    # A low hum wherever a device captured (the gap holds the capture's
    # silence), so silence in the video shows where nothing was laid.
    samples = [0.0] * (2 * b_end)
    for n in range(b_end):
        if not gap_at <= n < gap_at + GAP_SAMPLES:
            samples[2 * n] = samples[2 * n + 1] = 0.01 * math.sin(2 * math.pi * 50 * n / RATE)
    for k in clicks:
        ms = FRAME0_MS + PERIOD_MS * k
        n = int(round(sample_at(DEVICE_A if ms < DEVICE_A[2] else device_b, ms)))
        for i in range(int(CLICK_S * RATE)):
            v = 0.5 * math.sin(2 * math.pi * 2000 * i / RATE)
            samples[2 * (n + i)] = v
            samples[2 * (n + i) + 1] = -v
    # Killed mid-write: its sizes from 3 s before, half a frame at its end.
    write_float_wav("own.wav", samples, stale_frames=b_end - 3 * RATE, cut_bytes=3)
    Made.rec, Made.clicks, Made.lengths = rec, clicks, (a_end, b_end - a_end)
    Made.real_frames = b_end - 1
    Made.strips = strips
    Made.ready = True


def run(*args):
    r = subprocess.run([REFRENDER] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def info(rec, *args):
    rc, out, errors = run("--replay", rec, "--info", *args)
    check(rc == 0, "--info: %s" % errors)
    return dict(line.split(" ", 1) for line in out.splitlines())


def streams(video):
    return subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate,channels",
                           "-of", "csv=p=0", video], stdout=subprocess.PIPE, check=True).stdout.decode().split()


def sound_of(name):
    """Stereo float samples as ffmpeg decodes them, at the file's own rate."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", name, "-map", "0:a", "-ac", "2", "-f", "f32le", "-"],
                         stdout=subprocess.PIPE, check=True, timeout=300).stdout
    return array.array("f", raw)


def onsets(samples):
    """Where each click starts: the first left sample above 0.2, 50 ms on."""
    found, i = [], 0
    while i < len(samples) // 2:
        if abs(samples[2 * i]) > 0.2:
            found.append(i / RATE)
            i += RATE // 20
        else:
            i += 1
    return found


def check_clicks(video_sound, first_frame, frames, label):
    expected = [(k - first_frame) * PERIOD_MS / 1000.0 for k in Made.clicks if first_frame <= k < first_frame + frames]
    heard = onsets(video_sound)
    check(len(heard) == len(expected), "%s: %d clicks heard, %d put in: %s" % (label, len(heard), len(expected), heard))
    worst = max(abs(h - e) for h, e in zip(heard, expected))
    print("%s: %d clicks, each at most %.3f ms from the start of its frame" % (label, len(heard), worst * 1000),
          flush=True)
    check(worst <= 0.001, "%s: a click lies %.3f ms from its frame" % (label, worst * 1000))
    return heard


def silent(samples, from_s, to_s):
    a, b = int(from_s * RATE), int(to_s * RATE)
    return all(v == 0 for v in samples[2 * a:2 * b])


def test_the_recordings_own_sound_lands_on_its_frames():
    make_inputs()
    facts = info(Made.rec)
    la, lb = Made.lengths
    drift = (DEVICE_A[3] * la + DEVICE_B_PPM * lb) / (la + lb)
    print("--info: %s" % " / ".join("%s %s" % (k, v) for k, v in facts.items() if k.startswith("sound")), flush=True)
    check(facts["sound"] == "yes" and facts["sound_rate"] == "48000" and facts["sound_channels"] == "2", facts)
    # Read to its real end, past the stale sizes, in whole frames.
    check(facts["sound_seconds"] == "%.3f" % (Made.real_frames / RATE), "sound_seconds %s" % facts["sound_seconds"])
    check(facts["sound_gaps"] == "2", "gaps: %s" % facts["sound_gaps"])
    check(abs(float(facts["sound_gap_seconds"]) - (0.05 + 1.5)) < 0.005, "gap seconds %s" % facts["sound_gap_seconds"])
    check(abs(float(facts["sound_drift_ppm"]) - drift) < 5, "drift %s, not %.1f" % (facts["sound_drift_ppm"], drift))
    check("sound_stop" not in facts, "the capture went on after the device was lost")

    out = path("own.mp4")
    rc, text, errors = run("--replay", Made.rec, "--video", out, "--force")
    check(rc == 0, "--video: %s %s" % (text, errors))
    check("sound: the recording's own, %s (48000 Hz, 2 channels), its drift of %+.1f ppm" %
          (path("own.wav"), float(facts["sound_drift_ppm"])) in text, text)
    print("ffprobe: %s" % " ".join(streams(out)), flush=True)
    check("audio,alac,48000,2" in streams(out) or "alac,audio,48000,2" in streams(out), streams(out))
    sound = sound_of(out)
    check(len(sound) == 2 * FRAMES * PERIOD_MS * RATE // 1000, "%d samples for %d frames" % (len(sound) // 2, FRAMES))
    heard = check_clicks(sound, 0, FRAMES, "whole")
    # Each click on the frame that lights its key.
    for h in heard:
        k = int(round(h * 1000 / PERIOD_MS))
        check(Made.strips[k] != Made.strips[k - 1], "the click at %.4f s is on frame %d, which lights nothing" % (h, k))
    # Before the capture began, and while no device was there: silence.
    check(silent(sound, 0, (DEVICE_A[1] - FRAME0_MS) / 1000 - 0.001), "sound before the capture began")
    check(silent(sound, (DEVICE_A[2] - FRAME0_MS) / 1000 + 0.001, (DEVICE_B_START_MS - FRAME0_MS) / 1000 - 0.001),
          "sound while no device was there")
    check(not silent(sound, 1, 5), "the captured sound is gone")

    # A range: the clicks in it, on their frames of the range.
    ranged = path("range.mp4")
    rc, text, errors = run("--replay", Made.rec, "--video", ranged, "--from", 2, "--to", 8, "--force")
    check(rc == 0, "--video --from --to: %s" % errors)
    first = 63  # the first frame at or after 2 s
    range_sound = sound_of(ranged)
    check(len(range_sound) == 2 * (250 - first) * PERIOD_MS * RATE // 1000, "%d samples" % (len(range_sound) // 2))
    check_clicks(range_sound, first, 250 - first, "from 2 s to 8 s")

    # --wav: the very sound of the video, for editors.
    wav = path("range.wav")
    rc, text, errors = run("--replay", Made.rec, "--wav", wav, "--from", 2, "--to", 8)
    check(rc == 0 and "wav: %s" % wav in text, "--wav: %s %s" % (text, errors))
    alone = sound_of(wav)
    check(len(alone) == len(range_sound), "--wav: %d samples, the video %d" % (len(alone), len(range_sound)))
    worst = max(abs(a - b) for a, b in zip(alone, range_sound))
    check(worst < 1e-5, "--wav differs from the video's sound by %g" % worst)


def test_no_audio_and_another_sound_and_recordings_without_their_own():
    make_inputs()
    out = path("quiet.mp4")
    rc, text, errors = run("--replay", Made.rec, "--video", out, "--no-audio", "--to", 1, "--force")
    check(rc == 0 and "sound:" not in text, "--no-audio: %s %s" % (text, errors))
    check(not any("audio" in s for s in streams(out)), "--no-audio has sound: %s" % streams(out))

    tone = path("tone.wav")
    with open(tone, "wb") as f:
        data = b"".join(struct.pack("<h", 0 if i < RATE // 2 else int(16000 * math.sin(i / 5.0))) for i in range(RATE))
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, RATE, 2 * RATE, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)
    other = path("other.mp4")
    rc, text, errors = run("--replay", Made.rec, "--video", other, "--audio", tone, "--to", 2, "--force")
    check(rc == 0 and "sound: %s" % tone in text and "recording's own" not in text, "--audio: %s %s" % (text, errors))
    heard = onsets(sound_of(other))
    check(heard and abs(heard[0] - 0.5) < 0.002, "--audio FILE: the tone starts at %s" % heard[:1])
    rc, text, errors = run("--replay", Made.rec, "--video", other, "--audio", tone, "--no-audio", "--force")
    check(rc == 2 and "not both" in errors, "--audio with --no-audio: exit %d: %s" % (rc, errors))

    # Made without sound: nothing said in the video, "sound no", and --wav refused.
    base = path("base.zrec")
    check(info(base)["sound"] == "no", "a recording without sound has some")
    rc, text, errors = run("--replay", base, "--wav", path("none.wav"))
    check(rc == 1 and "has no sound to write: it was recorded without sound" in errors, "exit %d: %s" % (rc, errors))
    check(not os.path.exists(path("none.wav")), "--wav left a file")

    # With sound entries, but the .wav gone: a silent video that says why.
    gone = path("gone.zrec")
    shutil.copy(Made.rec, gone)
    facts = info(gone)
    check(facts["sound"] == "no" and "is not there" in facts.get("sound_missing", ""), facts)
    out = path("gone.mp4")
    rc, text, errors = run("--replay", gone, "--video", out, "--to", 1, "--force")
    check(rc == 0 and "sound: none (its sound, %s, is not there)" % path("gone.wav") in text, "%s %s" % (text, errors))
    check(not any("audio" in s for s in streams(out)), "sound from nowhere: %s" % streams(out))

    # A .wav that is no WAV: refused before anything is drawn, --no-audio the way out.
    with open(path("gone.wav"), "w") as f:
        f.write("not a sound\n" * 50)
    os.remove(out)
    rc, text, errors = run("--replay", gone, "--video", out, "--to", 1)
    check(rc == 1 and "not a WAV file" in errors and "--no-audio" in errors, "exit %d: %s" % (rc, errors))
    check(not os.path.exists(out) and not [n for n in os.listdir(WORK) if n.startswith(".")], "something was written")
    rc, text, errors = run("--replay", gone, "--video", out, "--to", 1, "--no-audio")
    check(rc == 0, "--no-audio past a bad .wav: %s" % errors)
    rc, text, errors = run("--replay", gone, "--wav", path("gone.wav"))
    check(rc == 1 and "not a WAV file" in errors, "--wav over a bad source: exit %d: %s" % (rc, errors))
    rc, text, errors = run("--replay", Made.rec, "--wav", path("own.wav"))
    check(rc == 2 and "would write over" in errors, "--wav over its own source: exit %d: %s" % (rc, errors))


def test_on_windows_the_video_takes_its_own_sound_too():
    check(FFMPEG_WIN32 and os.path.exists(FFMPEG_WIN32), "no Windows ffmpeg: ZORVANE_WIN32_FFMPEG is %r" % FFMPEG_WIN32)
    make_inputs()
    with Session("video-own-sound") as s:
        folder = s.path("Tools")
        os.makedirs(folder)
        shutil.copy(os.path.join(WIN32_DIR, "refrender.exe"), folder)
        shutil.copy(FFMPEG_WIN32, folder)
        for name in ("own.zrec", "own.wav"):
            shutil.copy(path(name), s.path(name))
        out = s.path("own.mp4")
        r = subprocess.run(["wine", os.path.join(folder, "refrender.exe"), "--replay", s.to_windows_path(s.path("own.zrec")),
                            "--video", s.to_windows_path(out), "--from", "2"], env=s.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=900)
        text = r.stdout.decode(errors="replace")
        check(r.returncode == 0 and "sound: the recording's own" in text,
              "refrender.exe: exit %d: %s %s" % (r.returncode, text, r.stderr.decode(errors="replace")))
        print("Windows: %s" % [line for line in text.splitlines() if line.startswith("sound")][0].strip(), flush=True)
        check(any("audio" in x for x in streams(out)), "no sound in %s" % streams(out))
        check_clicks(sound_of(out), 63, FRAMES - 63, "Windows, from 2 s")


if __name__ == "__main__":
    try:
        run_cases([test_the_recordings_own_sound_lands_on_its_frames,
                   test_no_audio_and_another_sound_and_recordings_without_their_own,
                   test_on_windows_the_video_takes_its_own_sound_too])
    finally:
        if not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(WORK, ignore_errors=True)
