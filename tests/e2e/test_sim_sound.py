"""The simulated player heard: `keltra-sim.exe --sound` plays into a
PulseAudio null sink of the test's own and its monitor is recorded.

- A MIDI file the test writes (notes of known pitch at uneven, known times,
  on an FM and an SSG channel): each note is found in the recording at its
  pitch, and its onset lies at the same offset from its time in the file for
  every note, within 2 ms (standard deviation). The sim's log gives each
  note's song time exactly as the file has it, and no event came late.
- The demo song sounds; with every channel masked it falls silent.
Prints the table of notes, times, onsets and offsets."""
import math
import os
import statistics
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402
from pulse import PulseServer  # noqa: E402

RATE = 48000
DIVISION = 480
US_PER_BEAT = 500000
# Under Wine the first second or so of a new stream does not reach the sink
# (measured: what is played before it is lost, what follows keeps its time);
# the notes start after it.
FIRST_MS = 3000
# (MIDI note, MIDI channel) in order; channel 1 plays a synth lead (an SSG channel).
NOTES = [(69, 0), (57, 1), (76, 0), (64, 1), (72, 0), (60, 1), (81, 0), (67, 1), (62, 0), (74, 1), (65, 0), (79, 1)]
NOTE_MS = 150


def note_times_ms():
    """Uneven starts: a note lands anywhere within the sim's publishing tick."""
    return [FIRST_MS + 420 * i + (37 * i * i) % 97 for i in range(len(NOTES))]


def ticks(ms):
    return round(ms * 1000 * DIVISION / US_PER_BEAT)


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def write_midi(path):
    events = [(0, bytes([0xFF, 0x51, 3]) + US_PER_BEAT.to_bytes(3, "big")), (0, bytes([0xC1, 80]))]
    for (note, ch), ms in zip(NOTES, note_times_ms()):
        events.append((ticks(ms), bytes([0x90 | ch, note, 100])))
        events.append((ticks(ms + NOTE_MS), bytes([0x80 | ch, note, 0])))
    end = ticks(note_times_ms()[-1] + 1500)
    events.sort(key=lambda e: e[0])
    track, last = b"", 0
    for tick, data in events:
        track += var_len(tick - last) + data
        last = tick
    track += var_len(end - last) + bytes([0xFF, 0x2F, 0])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
    # The file's own times, from its ticks.
    return [ticks(ms) * US_PER_BEAT / DIVISION / 1000 for ms in note_times_ms()]


def read_mono(path):
    """The recording as floats (left + right), from parec's WAV (whose sizes may be stale)."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    check(at >= 0, "no data in %s" % path)
    raw = data[at + 8:]
    raw = raw[:len(raw) // 4 * 4]
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return [values[i] + values[i + 1] for i in range(0, len(values), 2)]


def goertzel(x, hz):
    w = 2 * math.pi * hz / RATE
    c = 2 * math.cos(w)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + c * s1 - s2, s1
    return s1 * s1 + s2 * s2 - c * s1 * s2


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def strongest_note(x):
    return max(range(40, 100), key=lambda n: goertzel(x, midi_hz(n)))


def onset(x, near, search_ms=(-40, 120)):
    """The first sample past a fifth of the note's peak, searching around `near` (a sample)."""
    a = max(0, near + search_ms[0] * RATE // 1000)
    b = min(len(x), near + search_ms[1] * RATE // 1000)
    peak = max(abs(v) for v in x[a:b])
    check(peak > 500, "no note near %.3f s (peak %d)" % (near / RATE, peak))
    return next(i for i in range(a, b) if abs(x[i]) > peak / 5)


def recorded(s, pulse, name, *sim_args, seconds, after=None):
    """Records the monitor while the sim plays; `after(s)` runs once the sim is ready."""
    wav = s.path(name + ".wav")
    rec = pulse.record(wav)
    s.procs.append(rec)
    # The monitor's silence is flowing before the sim starts.
    s.wait_for(lambda: os.path.exists(wav) and os.path.getsize(wav) > RATE, 30, "the recording to start")
    log = s.path(name + ".log")
    sim = s.start_sim("--sound", "--log", s.to_windows_path(log), *sim_args)
    if after:
        after(s)
    started = os.path.getsize(wav)
    s.wait_for(lambda: os.path.getsize(wav) - started > seconds * RATE * 4, seconds + 60, "%g s of sound" % seconds)
    sim.kill()
    rec.terminate()
    rec.wait(timeout=30)
    return read_mono(wav), simlog.read(log)


def sound_lines(entries):
    return [e for e in entries if e["kind"] == "SOUND"]


def check_started(entries):
    kinds = [e["kind"] for e in entries]
    check("SOUND-START" in kinds, "no SOUND-START in the log: %s" % kinds[:10])
    check("SOUND-FAILED" not in kinds, "the sound failed: %s" % [e for e in entries if e["kind"] == "SOUND-FAILED"])
    late = [e for e in entries if e["kind"] in ("SOUND-LATE", "SOUND-SKIP")]
    check(not late, "events came late or sound was dropped: %s" % late[:5])


def case_midi_notes_at_their_pitch_and_time():
    with Session("sim-sound") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        midi = s.path("notes.mid")
        file_ms = write_midi(midi)
        length_s = file_ms[-1] / 1000 + 1.5
        x, entries = recorded(s, pulse, "midi", "--play", s.to_windows_path(midi), seconds=length_s + 3)
        check_started(entries)
        notes = sound_lines(entries)[:len(NOTES)]
        check(len(notes) == len(NOTES), "%d SOUND lines for %d notes" % (len(notes), len(NOTES)))
        for n, ms, (note, ch) in zip(notes, file_ms, NOTES):
            check(abs(n["songus"] - ms * 1000) <= 1, "the sim's song time %d us for a note at %.3f ms" % (n["songus"], ms))
            check(n["key"] == note - 24 and n["channel_kind"] == (2 if ch == 1 else 1), "a wrong note logged: %s" % n)

        # The first note's onset anchors the search for the others.
        first = next(i for i, v in enumerate(x) if abs(v) > 500)
        anchor = first - round(file_ms[0] * RATE / 1000)
        rows, offsets = [], []
        for (note, ch), ms in zip(NOTES, file_ms):
            at = onset(x, anchor + round(ms * RATE / 1000))
            found = strongest_note(x[at + RATE // 50:at + RATE // 50 + RATE // 10])
            offset_ms = (at / RATE) * 1000 - ms
            offsets.append(offset_ms)
            rows.append((note, ch, ms, at / RATE * 1000, offset_ms, found))
        base = offsets[0]
        print("note  kind  file ms     onset ms    offset ms  (from the first)  pitch found")
        for note, ch, ms, at_ms, off, found in rows:
            print("%4d  %-4s  %9.3f  %10.3f  %9.3f  %+8.3f          %d %s" %
                  (note, "SSG" if ch == 1 else "FM", ms, at_ms, off, off - base, found, "ok" if found == note else "WRONG"))
        # The log's clock: each note struck (its area written) within a publishing tick or so of its time.
        struck = [n["clockus"] - n["songus"] for n in notes]
        print("struck after the note's time, from the earliest: %s ms" %
              " ".join("%.1f" % ((v - min(struck)) / 1000) for v in struck))
        sd = statistics.pstdev(offsets)
        print("offset: mean %.3f ms, standard deviation %.3f ms, range %.3f ms" %
              (statistics.mean(offsets), sd, max(offsets) - min(offsets)))
        for note, ch, ms, at_ms, off, found in rows:
            check(found == note, "the note at %.1f ms sounds as MIDI %d, not %d" % (ms, found, note))
        steps = [(i, b - a) for i, (a, b) in enumerate(zip(offsets, offsets[1:])) if abs(b - a) > 2]
        check(sd <= 2.0, "onsets spread by %.3f ms (standard deviation) against the file's times%s" %
              (sd, "; the offset steps by %s (sound lost or added between player and sink there, the notes "
                   "around it keep their spacing)" % ", ".join("%+.1f ms after note %d" % (d, i + 1) for i, d in steps)
               if steps else ""))


def case_demo_song_sounds_and_masks_silence_it():
    with Session("sim-sound-demo") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        masked_at = []

        def mask_all_later(s):
            wav = s.path("demo.wav")
            size = os.path.getsize(wav)
            s.wait_for(lambda: os.path.getsize(wav) - size > 2 * RATE * 4, 60, "two seconds of the demo song")
            masked_at.append(os.path.getsize(wav) // 4)
            subprocess.run(["wine", os.path.join(WIN32_DIR, "simclient.exe"), "masks", "01" * 64], env=s.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)

        x, entries = recorded(s, pulse, "demo", seconds=2, after=mask_all_later)
        check_started(entries)
        check(len(sound_lines(entries)) > 20, "only %d SOUND lines from the demo song" % len(sound_lines(entries)))
        cut = masked_at[0] - 44 // 4
        played = x[:cut]
        loud = max(abs(v) for v in played)
        check(loud > 2000, "the demo song is not heard (peak %d)" % loud)
        # The masks took effect within the sim's delay and a glide of a few ms after the request.
        tail = x[cut + RATE // 2:]
        check(len(tail) > RATE, "too little recorded after the masks")
        quiet = max(abs(v) for v in tail)
        print("demo song: peak %d before the masks, %d from half a second after" % (loud, quiet))
        check(quiet <= 2, "masked channels still sound (peak %d)" % quiet)


if __name__ == "__main__":
    run_cases([case_midi_notes_at_their_pitch_and_time, case_demo_song_sounds_and_masks_silence_it])
