"""Sound in refrender --video: a generated file (a second of silence, then a
tone) laid under a recording, moved in its samples by a positive or
negative offset, by the time it started (also for a range that starts
later), or from the first frame when no alignment is given; the tone's
onset in the decoded output lies within 5 ms of where it must, the sound is
lossless (AAC with --compat, FLAC in .mkv) and ends with the video. A
render of a song laid from the song's start (--audio-song-start) sounds its
first note within a frame of the first lit key, with a display delay and a
later range too. A file that is not sound is refused with nothing written.
Runs on the host alone."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

RATE = 48000
SILENCE_S = 1.0
FRAMES = 200  # 6.4 s at 32 ms a frame
WORK = tempfile.mkdtemp(prefix="video-sound-", dir=os.environ.get("ZORVANE_E2E_WORK"))


def path(name):
    return os.path.join(WORK, name)


def write_wav(name, samples, channels=1):
    with wave.open(path(name), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(v)) * channels for v in samples))
    return path(name)


def tone(seconds, frequency=1000):
    return [12000 * math.sin(2 * math.pi * frequency * i / RATE) for i in range(int(seconds * RATE))]


def make_inputs():
    rec = path("demo.zrec")
    if not os.path.exists(rec):
        refrender("--demo", "--units", "1", "--frames", FRAMES, "--record", rec)
        write_wav("tone.wav", [0] * int(SILENCE_S * RATE) + tone(2), channels=2)
    return rec, path("tone.wav")


def video(rec, out, *args):
    r = subprocess.run([REFRENDER, "--replay", rec, "--video", out, "--force"] + [str(a) for a in args],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return r.returncode, r.stdout.decode(errors="replace")


def audio_of(out):
    """The sound as ffmpeg decodes it (edit lists applied), mono 16 bit."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-map", "0:a", "-ac", "1", "-ar", str(RATE), "-f", "s16le",
                          "-"], stdout=subprocess.PIPE, check=True, timeout=300).stdout
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def onset_s(samples):
    return next(i for i, v in enumerate(samples) if abs(v) > 2000) / RATE


def codec_of(out):
    return subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                           "-of", "csv=p=0", out], stdout=subprocess.PIPE, check=True).stdout.decode().strip()


def info(rec, *args):
    out = refrender("--replay", rec, "--info", *args)
    return dict(line.split(" ", 1) for line in out.splitlines())


def later(time_text, seconds):
    """A printed time moved on by a fraction of a second (within its minute)."""
    date, clock, zone = time_text.split()
    h, m, s = clock.split(":")
    return "%s %s:%s:%06.3f %s" % (date, h, m, float(s) + seconds, zone)


def test_the_tones_onset_lands_where_the_offset_puts_it():
    rec, wav = make_inputs()
    start = info(rec)["range_start"]
    from_s = 1.0  # the range from frame 32 on: the time is on the range's first frame's clock
    range_start = info(rec, "--from", from_s)["range_start"]
    check(range_start != start, "the range's start %s is the recording's" % range_start)
    cases = [  # (switches, frames in the video, where the tone must begin, codec)
        (["--audio-offset", "0.5"], FRAMES, SILENCE_S + 0.5, "alac"),
        (["--audio-offset", "-0.7"], FRAMES, SILENCE_S - 0.7, "alac"),
        ([], FRAMES, SILENCE_S, "alac"),
        (["--audio-starts-at", later(start, 0.25)], FRAMES, SILENCE_S + 0.25, "alac"),
        (["--from", from_s, "--audio-starts-at", later(range_start, 0.25)], FRAMES - 32, SILENCE_S + 0.25, "alac"),
        (["--audio-offset", "-0.3", "--compat", "--zoom", "2"], FRAMES, SILENCE_S - 0.3, "aac"),
        (["--audio-offset", "0.125", "mkv"], FRAMES, SILENCE_S + 0.125, "flac"),
    ]
    for i, (switches, frames, expected, codec) in enumerate(cases):
        out = path("case%d.%s" % (i, "mkv" if "mkv" in switches else "mp4"))
        rc, text = video(rec, out, "--audio", wav, *[s for s in switches if s != "mkv"])
        check(rc == 0, "%s: %s" % (switches, text))
        check("sound: %s" % wav in text, "%s: no sound line: %s" % (switches, text))
        samples = audio_of(out)
        at = onset_s(samples)
        print("%s: onset at %.4f s, expected %.4f s" % (" ".join(map(str, switches)), at, expected), flush=True)
        check(abs(at - expected) <= 0.005, "%s: the tone starts at %.4f s, not %.4f s" % (switches, at, expected))
        check(codec_of(out) == codec, "%s: sound coded as %s" % (switches, codec_of(out)))
        # It ends with the video: to the sample when lossless, within an
        # AAC frame otherwise.
        slack = 0 if codec != "aac" else 1024
        check(abs(len(samples) - round(frames * 0.032 * RATE)) <= slack,
              "%s: %d samples of sound for %d frames" % (switches, len(samples), frames))


def song(notes):
    """A standard MIDI file (format 0, 480 ticks a beat, 120 beats a minute):
    `notes` as (start tick, MIDI note), each a quarter of a beat long."""
    events = []
    for start, note in notes:
        events.append((start, bytes([0x90, note, 100])))
        events.append((start + 120, bytes([0x80, note, 0])))
    events.sort(key=lambda e: e[0])
    body, last = b"\x00\xff\x51\x03\x07\xa1\x20", 0  # tempo 500000 us a beat
    for tick, data in events:
        delta, out = tick - last, []
        out.append(delta & 0x7F)
        while delta > 0x7F:
            delta >>= 7
            out.append(0x80 | (delta & 0x7F))
        body += bytes(reversed(out)) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body


def render_of_the_song(notes):
    """What a synthesizer would give for the song: each note a tone from its
    start, silence before the first, from the song's time 0."""
    length = int((max(n[0] for n in notes) / 960.0 + 1) * RATE)
    samples = [0.0] * length
    for start, note in notes:
        at = int(start / 960.0 * RATE)
        frequency = 440 * 2 ** ((note - 69) / 12.0)
        for i in range(int(0.2 * RATE)):
            samples[at + i] += 9000 * math.sin(2 * math.pi * frequency * i / RATE)
    return write_wav("song.wav", samples)


def key_strips(frame, width):
    """The keyboard strips of the first unit's rows in a decoded frame (x 14
    to 294, 17 lines from 15 below each row's top), where a lit key shows."""
    row = width * 3
    return b"".join(frame[y * row + 14 * 3:y * row + 294 * 3] for k in range(16) for y in range(34 + 35 * k, 51 + 35 * k))


def test_a_render_of_the_song_laid_from_its_start_sounds_with_the_first_lit_key():
    notes = [(731, 60), (960, 64), (1200, 67)]  # the first at 0.7615 s of the song
    mid = path("song.mid")
    with open(mid, "wb") as f:
        f.write(song(notes))
    wav = render_of_the_song(notes)
    for delay, from_s in [(200, 0), (0, 0), (200, 0.4)]:
        rec = path("song-d%d.zrec" % delay)
        if not os.path.exists(rec):
            refrender("--song", mid, "--units", "1", "--frames", 120, "--delay", delay, "--record", rec)
        facts = info(rec, "--from", from_s)
        ticks = int(facts["delay_ticks"])
        check(facts["delay_seconds"] == "%.3f" % (ticks * 0.032), "--info's delay: %s" % facts)
        out = path("song-d%d-%s.mp4" % (delay, from_s))
        rc, text = video(rec, out, "--from", from_s, "--audio", wav, "--audio-song-start")
        check(rc == 0 and "where the song starts" in text, "exit %d: %s" % (rc, text))
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             stdout=subprocess.PIPE, check=True, timeout=300).stdout
        size = 574 * 700 * 3
        frames = [key_strips(raw[k * size:(k + 1) * size], 574) for k in range(len(raw) // size)]
        lit = next(k for k in range(1, len(frames)) if frames[k] != frames[k - 1])
        heard = onset_s(audio_of(out))
        print("/d%d from %.1f s: first lit key in frame %d (%.4f s), the song's first note heard at %.4f s"
              % (delay, from_s, lit, lit * 0.032, heard), flush=True)
        check(abs(heard - lit * 0.032) <= 0.032,
              "/d%d from %s: the note is heard at %.4f s, its key lit at %.4f s" % (delay, from_s, heard, lit * 0.032))


def test_a_file_that_is_not_audio_is_refused_and_nothing_is_written():
    rec, wav = make_inputs()
    bogus = path("notes.txt")
    with open(bogus, "w") as f:
        f.write("not a sound\n" * 100)
    out = path("refused.mp4")
    before = set(os.listdir(WORK))
    rc, text = video(rec, out, "--audio", bogus, "--audio-offset", "0")
    check(rc == 1 and "holds no sound ffmpeg can read" in text, "exit %d: %s" % (rc, text))
    check(set(os.listdir(WORK)) == before, "files left behind: %s" % (set(os.listdir(WORK)) - before))
    for switches, message in [(["--audio-offset", "1"], "need --audio"),
                              (["--audio", wav, "--audio-offset", "soon"], "seconds, such as"),
                              (["--audio", wav, "--audio-starts-at", "yesterday-ish"], "takes a time"),
                              (["--audio", wav, "--audio-offset", "1", "--audio-song-start"], "give one of"),
                              (["--audio", path("missing.wav")], "cannot read")]:
        rc, text = video(rec, out, *switches)
        check(rc in (1, 2) and message in text, "%s: exit %d: %s" % (switches, rc, text))
        check(not os.path.exists(out), "%s left %s" % (switches, out))
    # A recording whose player never plays has no song start to go by.
    still = path("still.zrec")
    refrender("--scenario", os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", "display_busy.scn"),
              "--frames", 40, "--record", still)
    rc, text = video(still, out, "--audio", wav, "--audio-song-start")
    check(rc == 1 and "does not play steadily" in text, "exit %d: %s" % (rc, text))
    check(not os.path.exists(out), "a video was written for a still player")


if __name__ == "__main__":
    try:
        run_cases([test_the_tones_onset_lands_where_the_offset_puts_it,
                   test_a_render_of_the_song_laid_from_its_start_sounds_with_the_first_lit_key,
                   test_a_file_that_is_not_audio_is_refused_and_nothing_is_written])
    finally:
        if not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(WORK, ignore_errors=True)
