"""Picture and sound on one timeline: ZORVANE records 30 s of a MIDI file
that the simulated player plays aloud (--sound) into a PulseAudio null sink
of the test's own, capturing the sink's monitor (RecordSound=input); then
refrender makes the video, with the recording's own sound and nothing else.

- In the video's sound every note is found at its pitch, and its onset lies
  at the same offset from where it was heard for every note: within 2 ms
  (standard deviation), and with no drift (the first third's mean against
  the last third's within 1 ms). What was heard is the sink's monitor,
  recorded beside ZORVANE by PulseAudio's own recorder; the same holds
  against the note's time in the file whenever the player's sound itself
  kept its time (under a heavy load Wine's sound path can run dry for a few
  ms, and the player then corrects slowly: the recorder hears that too).
- Against the frames: the frame that first lights a key-on comes 0 to 1 tick
  after the player struck it (the player's log gives the clock of each
  strike), and its sound is heard L later, L the sound path's latency
  measured here (from each strike to its onset): the mean of (onset - that
  frame's time) lies between L - one tick and L.
Prints the table of notes and the figures, and ffprobe's view of the video."""
import csv
import glob
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
import sound_measure  # noqa: E402
from harness import HOST_DIR, Session, TestFailure, check, run_cases  # noqa: E402
from pulse import PulseServer  # noqa: E402
from sound_measure import RATE, onset, read_mono, strongest_note  # noqa: E402
from test_record import close, private_folder, recordings, title  # noqa: E402

REFRENDER = os.path.join(HOST_DIR, "refrender")
# The player starts the song at once and ZORVANE takes a few seconds to start
# under Wine on a busy machine: the notes begin well after both.
FIRST_MS = 8000
COUNT = 72  # one every 420 ms or so: 30 s of notes
NOTE_MS = 150
PITCHES = [69, 57, 76, 64, 72, 60, 81, 67, 62, 74, 65, 79]
# The tick clocks are whole milliseconds (timeGetTime), so the frames' times
# are known to half of one either way.
CLOCK_MS = 1.0


def notes():
    return [(PITCHES[i % len(PITCHES)], i % 2) for i in range(COUNT)]


def note_times_ms():
    """Uneven starts: a note lands anywhere within a tick of the display."""
    return [FIRST_MS + 420 * i + (37 * i * i) % 97 for i in range(COUNT)]


def refrender(*args):
    r = subprocess.run([REFRENDER] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=600)
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 0, "refrender %s failed: %s" % (" ".join(map(str, args)), text))
    return text


def info_of(path):
    return dict(line.split(" ", 1) for line in refrender("--replay", path, "--info").splitlines() if " " in line)


def key_ons(rows):
    """Per channel, the frames (and ticks) at which a new key-on first shows, in order."""
    seen, out = {}, {}
    for r in rows:
        ch = int(r["channel"])
        count = r["key_on_count"]
        if count == "" or r["frame"] == "":
            continue
        if ch in seen and seen[ch] != count:
            out.setdefault(ch, []).append((int(r["frame"]), int(r["tick"])))
        seen[ch] = count
    return out


def clock_line(rows):
    """ms since the first tick against the tick: a + b * tick, by least squares."""
    pairs = sorted({(int(r["tick"]), float(r["ms"])) for r in rows})
    n = len(pairs)
    mt = sum(t for t, _ in pairs) / n
    mm = sum(m for _, m in pairs) / n
    b = sum((t - mt) * (m - mm) for t, m in pairs) / sum((t - mt) ** 2 for t, _ in pairs)
    return mm - b * mt, b


def case_the_video_s_own_sound_lies_under_its_frames():
    with Session("sound-alignment") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        midi = s.path("notes.mid")
        file_ms = sound_measure.write_midi(midi, notes(), note_times_ms(), NOTE_MS)
        folder = private_folder(s)
        s.probe("reg-set-text", "RecordSound", "input")
        heard_wav = s.path("heard.wav")
        recorder = pulse.record(heard_wav)
        s.procs.append(recorder)
        s.wait_for(lambda: os.path.exists(heard_wav) and os.path.getsize(heard_wav) > RATE, 30,
                   "PulseAudio's recorder to start")
        log = s.path("sim.log")
        s.start_sim("--sound", "--log", s.to_windows_path(log), "--play", s.to_windows_path(midi))
        proc = s.start_zorvane("/r")
        s.wait_window("ZORVANE", 90)
        s.wait_for(lambda: title(s) == "ZORVANE - REC", 60, "the recording with its sound (title %r)" % title(s))
        files = recordings(folder)
        check(len(files) == 1, "recordings: %s" % files)
        rec = files[0]
        s.wait_for(lambda: len([e for e in simlog.read(log) if e["kind"] == "SOUND"]) >= COUNT, 120,
                   "the player to strike every note")
        last_clock = [e for e in simlog.read(log) if e["kind"] == "SOUND"][COUNT - 1]["clockus"]

        # A second and a half past the last note, so its sound is in.
        def past_last():
            table = s.path("probe.csv")
            refrender("--replay", rec, "--csv", table)
            rows = list(csv.DictReader(open(table, newline="")))
            info = info_of(rec)
            return rows and float(rows[-1]["ms"]) + int(info["first_clock"]) > last_clock / 1000 + 1500
        s.wait_for(past_last, 60, "the recording to pass the last note")
        close(s, proc)
        recorder.terminate()
        recorder.wait(timeout=30)

        entries = simlog.read(log)
        troubles = [e for e in entries if e["kind"] in ("SOUND-LATE", "SOUND-SKIP", "SOUND-FAILED")]
        check(not [e for e in troubles if e["kind"] == "SOUND-FAILED"], "the player's sound failed: %s" % troubles)
        if troubles:
            print("the player's sound came late or skipped (a busy machine): %s" % troubles[:5], flush=True)
        struck = [e for e in entries if e["kind"] == "SOUND"][:COUNT]
        info = info_of(rec)
        print("recording: %s" % " ".join("%s=%s" % (k, info.get(k)) for k in
                                         ("frames", "period_ms", "first_clock", "sound", "sound_rate", "sound_channels",
                                          "sound_seconds", "sound_gaps", "sound_drift_ppm")), flush=True)
        check(info.get("sound") == "yes", "the recording has no sound: %s" % info)
        period = int(info["period_ms"])
        first_clock = int(info["first_clock"])
        check(struck[0]["clockus"] / 1000 > first_clock + 1000,
              "the first note was struck before the recording began (ZORVANE started late)")

        table, video, sound = s.path("rows.csv"), s.path("video.mp4"), s.path("video.wav")
        refrender("--replay", rec, "--csv", table)
        said = refrender("--replay", rec, "--video", video, "--quiet")
        print(said.strip(), flush=True)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                "stream=index,codec_name,codec_type,sample_rate,channels,width,height,r_frame_rate",
                                "-show_entries", "format=duration", "-of", "compact", video],
                               stdout=subprocess.PIPE, check=True, timeout=120).stdout.decode()
        print("ffprobe:\n" + probe.strip(), flush=True)
        check("codec_type=audio" in probe, "the video has no sound")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", video, "-vn", "-ac", "2", "-ar", str(RATE),
                        "-c:a", "pcm_s16le", sound], check=True, timeout=300)
        x = read_mono(sound)

        # The notes in the video's sound and in what the sink played, against the file's times.
        def notes_in(x, what):
            first = next((i for i, v in enumerate(x) if abs(v) > 500), None)
            check(first is not None, "%s is silent" % what)
            anchor = first - round(file_ms[0] * RATE / 1000)
            found, pitch = [], []
            for ms in file_ms:
                try:
                    at = onset(x, anchor + round(ms * RATE / 1000))
                except TestFailure:  # dropped by the player on a busy machine: heard nowhere
                    found.append(None)
                    pitch.append(None)
                    continue
                found.append(at / RATE * 1000)
                pitch.append(strongest_note(x[at + RATE // 50:at + RATE // 50 + RATE // 10]))
            return found, pitch
        onsets, pitches = notes_in(x, "the video's sound")
        heard_at, _ = notes_in(read_mono(heard_wav), "the sink's monitor")
        lost = [i for i in range(COUNT) if onsets[i] is None or heard_at[i] is None]
        check(len(lost) <= COUNT // 10, "notes missing from the sound: %s" % [file_ms[i] for i in lost])
        check(not [i for i in range(COUNT) if (onsets[i] is None) != (heard_at[i] is None)],
              "a note heard by the sink is missing from the video's sound, or the other way round: %s" %
              [(file_ms[i], onsets[i], heard_at[i]) for i in lost])
        if lost:
            print("notes the player dropped (heard nowhere): %s" % [file_ms[i] for i in lost])
        keep = [i for i in range(COUNT) if i not in lost]
        offsets = [onsets[i] - file_ms[i] for i in keep]
        played = [heard_at[i] - file_ms[i] for i in keep]  # the player's own steadiness
        against_heard = [onsets[i] - heard_at[i] for i in keep]

        # The frames: the first to show each key-on, and where the strike falls on the video's timeline.
        rows = list(csv.DictReader(open(table, newline="")))
        lit = key_ons(rows)
        a, b = clock_line(rows)
        used = {}
        frame_ms, strike_ms = [], []
        for e in struck:
            ch = e["slot"]
            k = used.get(ch, 0)
            check(k < len(lit.get(ch, [])), "no frame shows key-on %d of channel %d" % (k + 1, ch))
            used[ch] = k + 1
            frame_ms.append(lit[ch][k][0] * period)
            strike_ms.append((e["clockus"] / 1000 - first_clock - a) / b * period)
        latency = statistics.mean(onsets[i] - strike_ms[i] for i in keep)
        heard = [onsets[i] - frame_ms[i] for i in keep]
        shown = [f - st for f, st in zip(frame_ms, strike_ms)]

        print("note  file ms    onset ms   offset ms  heard-file  onset-heard  strike ms  frame ms   frame-strike  "
              "onset-frame  pitch")
        for j, i in enumerate(keep):
            note = notes()[i][0]
            print("%4d  %9.3f  %9.3f  %9.3f  %10.3f  %11.3f  %9.3f  %8d  %12.3f  %11.3f  %d %s" %
                  (note, file_ms[i], onsets[i], offsets[j], played[j], against_heard[j], strike_ms[i], frame_ms[i],
                   shown[i], heard[j], pitches[i], "ok" if pitches[i] == note else "WRONG"))
        third = len(keep) // 3

        def spread(values, what):
            early, late = statistics.mean(values[:third]), statistics.mean(values[-third:])
            sd = statistics.pstdev(values)
            print("%s: mean %.3f ms, standard deviation %.3f ms, range %.3f ms; first third %.3f, last third %.3f "
                  "(drift %.3f ms)" % (what, statistics.mean(values), sd, max(values) - min(values), early, late,
                                       late - early))
            return sd, late - early
        sd, drift = spread(against_heard, "the video's sound against what the sink played")
        file_sd, file_drift = spread(offsets, "the video's sound against the file")
        player_sd, player_drift = spread(played, "what the sink played against the file")
        print("latency L (strike to onset) %.3f ms; onset - frame: mean %.3f ms (must lie in [%.3f, %.3f]); "
              "frame - strike: %.3f to %.3f ms" % (latency, statistics.mean(heard), latency - period, latency,
                                                   min(shown), max(shown)), flush=True)

        wrong = [(file_ms[i], notes()[i][0], pitches[i]) for i in keep if pitches[i] != notes()[i][0]]
        check(not wrong, "notes heard at another pitch (ms, note, heard): %s" % wrong[:5])
        check(sd <= 2.0, "onsets spread by %.3f ms (standard deviation) against where they were heard" % sd)
        check(abs(drift) <= 1.0, "the sound drifts %.3f ms from the first third to the last" % drift)
        if player_sd <= 1.0 and abs(player_drift) <= 0.5:
            check(file_sd <= 2.0, "onsets spread by %.3f ms (standard deviation) against the file's times" % file_sd)
            check(abs(file_drift) <= 1.0, "the sound drifts %.3f ms against the file's times" % file_drift)
        else:
            print("the player's own sound did not keep its time here (it spread by %.3f ms and drifted %.3f ms): "
                  "the file's times are no measure of the capture this time" % (player_sd, player_drift))
        outside = [(i, v) for i, v in enumerate(shown) if not -CLOCK_MS <= v <= period + CLOCK_MS]
        check(not outside, "frames that first show a key-on not 0 to 1 tick after its strike: %s" % outside[:5])
        mean_heard = statistics.mean(heard)
        check(latency - period - CLOCK_MS <= mean_heard <= latency + CLOCK_MS,
              "onset - frame %.3f ms on average, outside [L - tick, L] = [%.3f, %.3f]" %
              (mean_heard, latency - period, latency))
        for leftover in glob.glob(os.path.join(s.tmp, ".refrender-video-*")):
            check(False, "refrender left %s behind" % leftover)


if __name__ == "__main__":
    run_cases([case_the_video_s_own_sound_lies_under_its_frames])
