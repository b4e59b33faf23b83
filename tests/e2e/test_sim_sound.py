"""The simulated player heard: `keltra-sim.exe --sound` plays into a
PulseAudio null sink of the test's own and its monitor is recorded.

- A MIDI file the test writes (notes of known pitch at uneven, known times,
  on an FM and an SSG channel): each note is found in the recording at its
  pitch, and its onset lies at the same offset from its time in the file for
  every note, within 2 ms (standard deviation). The sim's log gives each
  note's song time exactly as the file has it, and no event came late.
- The demo song sounds; with every channel masked it falls silent.
Prints the table of notes, times, onsets and offsets."""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
import sound_measure  # noqa: E402
from sound_measure import RATE, onset, read_mono, strongest_note  # noqa: E402
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402
from pulse import PulseServer  # noqa: E402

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


def write_midi(path):
    return sound_measure.write_midi(path, NOTES, note_times_ms(), NOTE_MS)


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
            # Starting the client takes a while on a busy machine: the masks hold from here.
            masked_at.append(os.path.getsize(wav) // 4)

        x, entries = recorded(s, pulse, "demo", seconds=2, after=mask_all_later)
        check_started(entries)
        check(len(sound_lines(entries)) > 20, "only %d SOUND lines from the demo song" % len(sound_lines(entries)))
        cut = masked_at[0] - 44 // 4
        played = x[:cut]
        loud = max(abs(v) for v in played)
        check(loud > 2000, "the demo song is not heard (peak %d)" % loud)
        # The masks took effect within the sim's delay and a glide of a few ms after the request.
        tail = x[masked_at[1] - 44 // 4 + RATE // 2:]
        check(len(tail) > RATE, "too little recorded after the masks")
        quiet = max(abs(v) for v in tail)
        print("demo song: peak %d before the masks, %d from half a second after" % (loud, quiet))
        check(quiet <= 2, "masked channels still sound (peak %d)" % quiet)


if __name__ == "__main__":
    run_cases([case_midi_notes_at_their_pitch_and_time, case_demo_song_sounds_and_masks_silence_it])
