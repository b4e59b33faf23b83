"""A recording becomes music data: the simulated player plays two MIDI songs
of more than twenty channels from the Debian package and its own demo song
(sixty channels, with slides and vibrato), zorvane.exe /4 /r records them
(also at /h and with /d250), and refrender --midi gives back,
read here as a synth plays it: a note for every key-on the recording holds
and nearly every one the player made, at its key and within a tick of its
time from the song's start; every note on a channel whose program is its
row's tone, PCM alone on channel 10, no note-off ending another row's note,
the pitch (note and bend) the row showed at every tick. refrender.exe on
Windows writes the same files. A damaged recording exports what lies before
its first bad block, and says so."""
import bisect
import csv
import os
import struct
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import WIN32_DIR, Session, check, run_cases  # noqa: E402
from test_record import (REFRENDER, close, private_folder, read_recording, recordings, refrender,  # noqa: E402
                         ticks_of, wait_title)

MUSIC = "/usr/share/planetblupi/music/"
# Songs of 25 and 23 channels, and the demo song (None).
RUNS = [("music000.mid", ""), ("music000.mid", "/h"), ("music002.mid", ""), ("music002.mid", "/h"),
        ("music002.mid", "/d250"), (None, "")]
SECONDS = 25  # of song recorded: a few hundred notes even in the quiet opening of music000
KINDS = {1: "FM", 2: "SSG", 3: "PCM"}
KEY_OFFSET = 24  # key 0 is MIDI note 24, as the simulated player maps it
DRUMS = 9
CSV_COLUMNS = ["tick", "ms", "play_time", "channel", "kind", "number", "key", "note", "tone", "volume", "detune", "pan",
               "effects", "key_on_count", "masked", "frame"]
# Where several notes begin at once on one channel (PCM rows of different
# tones), each waits a tick of the file, about a millisecond, for the one before.
WAIT_MS = 16


def vlq(data, p):
    v = 0
    while True:
        b = data[p]
        p += 1
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            return v, p


def track_name(kind, number):
    return KINDS.get(kind & 3, "Channel") + ("" if number == 0 else " %d" % number)


class Heard:
    """A format-1 file read here on its own and played as a synth would: the
    tracks merged by tick (track order within a tick), each channel's
    program, bend range and bend followed. notes: dicts of track, channel,
    key (MIDI), velocity, on and off ticks and ms, program at the note-on."""

    def __init__(self, path):
        data = open(path, "rb").read()
        check(data[:4] == b"MThd", "%s is not a MIDI file" % path)
        fmt, count, self.division = struct.unpack(">HHH", data[8:14])
        check(fmt == 1 and not self.division & 0x8000, "format %d, division %d" % (fmt, self.division))
        p, events, self.names = 14, [], []
        for index in range(count):
            check(data[p:p + 4] == b"MTrk", "a track chunk at %d" % p)
            length = struct.unpack(">I", data[p + 4:p + 8])[0]
            q, end, tick, name, status = p + 8, p + 8 + length, 0, "", 0
            while q < end:
                delta, q = vlq(data, q)
                tick += delta
                if data[q] & 0x80:
                    status = data[q]
                    q += 1
                if status == 0xFF:
                    kind = data[q]
                    size, q = vlq(data, q + 1)
                    if kind == 0x03:
                        name = data[q:q + size].decode()
                    elif kind == 0x51:
                        events.append((tick, index, len(events), "tempo", int.from_bytes(data[q:q + 3], "big")))
                    q += size
                    continue
                size = 1 if status & 0xE0 == 0xC0 else 2
                events.append((tick, index, len(events), status, data[q:q + size]))
                q += size
            self.names.append(name)
            p = end
        events.sort()
        self.tempo, self.notes = [], []
        self.range, self.bends = [2] * 16, [[] for _ in range(16)]
        self.reprogrammed = self.foreign_offs = 0
        program, rpn, sounding = [-1] * 16, [[127, 127] for _ in range(16)], {}
        for tick, track, _, status, data in events:
            if status == "tempo":
                self.tempo.append((tick, data))
                continue
            ch, kind = status & 0x0F, status & 0xF0
            if kind == 0xC0:
                self.reprogrammed += any(c == ch for c, _ in sounding)
                program[ch] = data[0]
            elif kind == 0xB0 and data[0] in (100, 101):
                rpn[ch][data[0] == 100] = data[1]
            elif kind == 0xB0 and data[0] == 6 and rpn[ch] == [0, 0]:
                self.range[ch] = data[1]
            elif kind == 0xE0:
                self.bends[ch].append((tick, (data[1] << 7 | data[0]) - 8192))
            elif kind == 0x90 and data[1]:
                self.foreign_offs += (ch, data[0]) in sounding  # struck again: one off would end both
                sounding[(ch, data[0])] = len(self.notes)
                self.notes.append({"track": self.names[track], "channel": ch, "key": data[0], "velocity": data[1],
                                   "on": tick, "program": program[ch]})
            elif kind in (0x80, 0x90):
                n = self.notes[sounding.pop((ch, data[0]))]
                self.foreign_offs += n["track"] != self.names[track]
                n["off"] = tick
                check(n["off"] > n["on"], "a note of %s ends where it starts" % n["track"])
        check(not sounding, "notes left sounding")
        for n in self.notes:
            n["on_ms"], n["off_ms"] = self.ms(n["on"]), self.ms(n["off"])

    def ms(self, tick):
        at, since, us = 0.0, 0, 500000
        for t, u in self.tempo:
            if t > tick:
                break
            at += (t - since) * us / 1000.0 / self.division
            since, us = t, u
        return at + (tick - since) * us / 1000.0 / self.division

    def tick(self, ms):
        at, since, us = 0.0, 0, 500000
        for t, u in self.tempo:
            nxt = at + (t - since) * us / 1000.0 / self.division
            if nxt > ms:
                break
            at, since, us = nxt, t, u
        return since + int((ms - at) * 1000.0 * self.division / us)

    def pitch(self, note, tick):
        """The note's key plus its channel's bend at the tick, in 1/64 semitones from o1C."""
        bend = 0
        for t, b in self.bends[note["channel"]]:
            if t > tick:
                break
            bend = b
        return (note["key"] - KEY_OFFSET) * 64 + bend * self.range[note["channel"]] * 64 / 8192


def rows_of(entries):
    """Each tick of the recording: its play time in ms and, per shown row,
    (in use, masked, track name, count, lit key or -1, tone, volume, u)."""
    out = []
    for e in entries:
        if e[0] != "tick":
            continue
        snap, units = e[3], e[2]
        play = struct.unpack("<I", snap[4:8])[0] * 10
        rows = []
        for c in range(units * 16):
            r = snap[224 + 48 * c:224 + 48 * (c + 1)]
            in_use = r[0] & 1
            note = r[21] if in_use and r[21] < 96 else -1
            rows.append((in_use, snap[160 + c] != 0, track_name(snap[32 + c], snap[96 + c]), r[20], note, r[22],
                         r[23], min(max(struct.unpack("<h", r[8:10])[0] - 64, 0), 6143)))
        out.append((play, rows))
    return out


def recorded_key_ons(ticks):
    """(track, tick index, key) of every key-on the display saw: a new count or
    another key lit on a row in use and not masked, after the first tick; a
    key let go before the tick at the key nearest its pitch."""
    out = []
    for k in range(1, len(ticks)):
        for c, row in enumerate(ticks[k][1]):
            in_use, masked, name, count, key, _, _, u = row
            before = ticks[k - 1][1][c] if c < len(ticks[k - 1][1]) else None
            if not in_use or masked or before is None:
                continue
            if count != before[3] or (key >= 0 and key != before[4]):
                out.append((name, k, key if key >= 0 else min((u + 32) // 64, 95), c))
    return out


def sim_notes(log):
    """(slot, track name, MIDI note, song ms) of every key-on the player made."""
    return [(n["slot"], track_name(n["channel_kind"], n["no"]), n["key"] + KEY_OFFSET, n["ms"])
            for n in simlog.of_kind(simlog.read(log), "NOTE")]


def near(times, at, tolerance):
    return any(abs(t - at) <= tolerance for t in times)


def tolerance_at(lines, ms, usual):
    """How far from its song time the export may put a key-on at ms: it is
    seen at the first tick whose play time reaches it and put halfway from
    the tick before, and play times are in hundredths, so that tick may read
    up to 10 ms early. From this run's own ticks, however late a busy machine
    drew them; never less than the run's `usual` tick."""
    k = min(max(bisect.bisect_left(lines, ms - 10), 1), len(lines) - 1)
    return max(usual, (lines[k] - lines[k - 1]) / 2 + 10 + 1.5)


def compare(heard, ticks, log):
    """The figures of one round trip."""
    lines = [t[0] for t in ticks]
    usual = sorted(b - a for a, b in zip(lines, lines[1:]))[(len(lines) - 1) // 2]
    check(all(a <= b for a, b in zip(lines, lines[1:])), "the play time went back in %d s of song" % SECONDS)
    by_track = {}
    for n in heard.notes:
        by_track.setdefault(n["track"], []).append(n)

    # Every key-on the recording holds, as a note of its row at its key where
    # the export puts it, or a little later where it waited for a channel.
    wanted = recorded_key_ons(ticks)
    found, programs, wrong_program, waited = 0, 0, [], 0.0
    for name, k, key, c in wanted:
        at = (lines[k - 1] + lines[k]) / 2 + 5
        n = sorted((n for n in by_track.get(name, []) if n["key"] == key + KEY_OFFSET and
                    at - 1.5 <= n["on_ms"] <= at + WAIT_MS), key=lambda n: abs(n["on_ms"] - at))
        if not n:
            continue
        found += 1
        waited = max(waited, n[0]["on_ms"] - at)
        tone = ticks[k][1][c][5] & 0x7F
        programs += n[0]["program"] == tone
        if n[0]["program"] != tone:
            wrong_program.append((name, k, n[0]["program"], tone))

    # Against what the player made: key-ons on shown channels, after the first
    # tick (which only primes the key-on counts) and by the last; a tick's play
    # time is in hundredths, so the edges are 10 ms wide.
    shown = [n for n in sim_notes(log) if n[0] < len(ticks[0][1])]
    made = [n for n in shown if lines[0] + 10 <= n[3] <= lines[-1]]
    by_key, exported_by_key = {}, {}
    for _, name, key, at in shown:
        by_key.setdefault((name, key), []).append(at)
    for n in heard.notes:
        exported_by_key.setdefault((n["track"], n["key"]), []).append(n["on_ms"])
    back = sum(near(exported_by_key.get((n, k), []), at, tolerance_at(lines, at, usual)) for _, n, k, at in made)
    matched = [n for n in heard.notes
               if near(by_key.get((n["track"], n["key"]), []), n["on_ms"], tolerance_at(lines, n["on_ms"], usual))]
    worst_onset = max([min(abs(t - n["on_ms"]) for t in by_key[(n["track"], n["key"])]) for n in matched] or [0])

    # The pitch at every tick where a row's note sounds: the changes of a tick
    # lie within 5 ms after its play time, the next tick's 10 ms after it at the soonest.
    worst_pitch, pitched, cut = 0.0, 0, 0
    for k, (line, rows) in enumerate(ticks):
        at = heard.tick(line + 7.5)
        for in_use, masked, name, _, key, _, _, u in rows:
            if key < 0 or masked:
                continue
            n = [n for n in by_track.get(name, []) if n["on"] <= at < n["off"] and n["key"] == key + KEY_OFFSET]
            if not n:  # lit before the first tick, or cut for a note of another instrument
                cut += 1
                continue
            pitched += 1
            worst_pitch = max(worst_pitch, abs(heard.pitch(n[0], at) - u))
    drums_ok = all((n["channel"] == DRUMS) == n["track"].startswith("PCM") for n in heard.notes)
    return {"rows": len({r[2] for t in ticks for r in t[1] if r[0]}),
            "recorded": len(wanted), "found": found, "programs_right": programs, "wrong_program": wrong_program[:5], "longest_wait_ms": round(waited, 1),
            "made": len(made), "back": back, "exported": len(heard.notes), "matched": len(matched),
            "worst_onset_ms": round(worst_onset, 1), "pitched_ticks": pitched, "lit_ticks_without_a_note": cut,
            "worst_pitch_64ths": round(worst_pitch, 2), "foreign_offs": heard.foreign_offs,
            "reprogrammed_under_a_note": heard.reprogrammed, "drums_alone_on_10": drums_ok,
            "lost": [n for n in made if not near(exported_by_key.get(n[1:3], []), n[3], tolerance_at(lines, n[3], usual))][:5]}


def record_and_export(song, variant, results):
    """Records SECONDS of the song with zorvane.exe /4 /r and the variant's
    switches, exports it, and stores the comparison in results."""
    label = (song.split(".")[0] if song else "demo") + variant.replace("/", "-")
    with Session("export-" + label) as s:
        folder = private_folder(s)
        log = s.path("sim.log")
        play = ["--play", s.to_windows_path(MUSIC + song)] if song else []
        s.start_sim(*play, "--log", s.to_windows_path(log), "--log-notes")
        proc = s.start_zorvane("/4", "/r", *([variant] if variant else []))
        s.wait_window("ZORVANE", 90)
        wait_title(s, "ZORVANE - REC", "recording with /r " + variant)
        files = s.wait_for(lambda: recordings(folder), 30, "a recording")
        period = 16 if variant == "/h" else 32
        s.wait_for(lambda: len(ticks_of(read_recording(files[0])[1])) >= SECONDS * 1000 // period, 120,
                   "%d seconds of ticks" % SECONDS)
        close(s, proc)
        header, entries = read_recording(files[0])
        check(header["period"] == period, "header %s" % header)
        if variant == "/d250":
            check(header["delay"] == (250, 8), "the delay in the header: %s" % (header["delay"],))
        mid, table = s.path("song.mid"), s.path("song.csv")
        refrender("--replay", files[0], "--midi", mid, "--csv", table)
        results[label] = compare(Heard(mid), rows_of(entries), log)

        rows = list(csv.DictReader(open(table, newline="")))
        check(rows and list(rows[0]) == CSV_COLUMNS, "CSV columns %s" % (list(rows[0]) if rows else None))
        check(len({r["channel"] for r in rows if r["tick"] == "0"}) == 64, "the first tick's rows")
        if variant == "":
            # The Windows build writes the same two files.
            wmid, wcsv = s.path("windows.mid"), s.path("windows.csv")
            r = subprocess.run(["wine", os.path.join(WIN32_DIR, "refrender.exe"), "--replay",
                                s.to_windows_path(files[0]), "--midi", s.to_windows_path(wmid), "--csv",
                                s.to_windows_path(wcsv)], env=s.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=300)
            check(r.returncode == 0, "refrender.exe failed: %s" % r.stdout.decode(errors="replace"))
            check(open(wmid, "rb").read() == open(mid, "rb").read(), "refrender.exe writes another MIDI file")
            check(open(wcsv, "rb").read() == open(table, "rb").read(), "refrender.exe writes another CSV")


def test_midi_songs_recorded_come_back_note_for_note_with_their_instruments_and_pitch():
    results, errors = {}, {}

    def run(song, variant):
        try:
            record_and_export(song, variant, results)
        except Exception as e:  # reported below, with the others' figures
            errors[(song or "demo") + variant] = e

    threads = [threading.Thread(target=run, args=r) for r in RUNS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for label in sorted(results):
        print("%-16s %s" % (label, results[label]), flush=True)
    check(not errors, "failed: %s" % errors)
    for v, r in results.items():
        check(r["rows"] >= 20, "%s: only %d rows in use" % (v, r["rows"]))
        check(r["made"] > 100, "%s: only %d key-ons in the recorded part" % (v, r["made"]))
        # What the recording holds comes back whole, each note with its row's instrument and pitch.
        check(r["found"] == r["recorded"], "%s: %d of the %d key-ons recorded are notes" % (v, r["found"],
                                                                                          r["recorded"]))
        check(r["programs_right"] == r["found"], "%s: notes on another row's program: %s" % (v, r["wrong_program"]))
        check(r["foreign_offs"] == 0 and r["reprogrammed_under_a_note"] == 0 and r["drums_alone_on_10"],
              "%s: notes of one row cut by another's: %s" % (v, r))
        check(r["worst_pitch_64ths"] <= 0.5, "%s: pitch off by %s/64 semitone" % (v, r["worst_pitch_64ths"]))
        # What the player made, through the display's ticks: the recall that
        # they allow (two key-ons of one channel within a tick are one).
        check(r["back"] * 100 >= r["made"] * 99, "%s: %d of %d key-ons came back: lost %s" % (v, r["back"], r["made"],
                                                                                          r["lost"]))
        check(r["matched"] * 100 >= r["exported"] * 99,
              "%s: %d of %d exported notes match a key-on" % (v, r["matched"], r["exported"]))


def test_a_damaged_recording_exports_up_to_its_first_bad_block():
    with tempfile.TemporaryDirectory(prefix="export-damaged-") as tmp:
        path = lambda name: os.path.join(tmp, name)  # noqa: E731
        whole, cut = path("whole.zrec"), path("cut.zrec")
        refrender("--demo", "--units", "4", "--frames", "400", "--record", whole)
        data = open(whole, "rb").read()
        with open(cut, "wb") as f:
            f.write(data[:len(data) * 6 // 10])

        def export(src, name):
            r = subprocess.run([REFRENDER, "--replay", src, "--midi", path(name + ".mid"), "--csv",
                                path(name + ".csv")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            rows = list(csv.DictReader(open(path(name + ".csv"), newline="")))
            return r.returncode, r.stdout.decode(errors="replace"), rows, Heard(path(name + ".mid")).notes

        rc, text, rows, notes = export(whole, "whole")
        check(rc == 0 and text == "", "exit %d: %s" % (rc, text))
        rc, text, cut_rows, cut_notes = export(cut, "cut")
        check(rc == 1 and "is cut off" in text and "ticks before it were exported" in text, "exit %d: %s" % (rc, text))
        last = int(cut_rows[-1]["tick"])
        check(32 <= last < 399, "the cut file's rows end at tick %d" % last)
        check(cut_rows == rows[:len(cut_rows)] and len(cut_rows) < len(rows), "the rows before the damage differ")
        check(0 < len(cut_notes) < len(notes), "%d notes from the cut file, %d from the whole" % (len(cut_notes),
                                                                                               len(notes)))


# The note-name cells of the sixteen rows of one unit: four cells of 6 x 5
# pixels, 7 apart, at (76, 6) in a row; rows 35 pixels apart from (9, 19).
NAME_X, NAME_Y, NAME_W, NAME_H, ROW_PITCH = 9 + 76, 19 + 6, 28, 5, 35


def name_cells(folder, frames):
    """Each PNG frame's note-name cells, per row: decoded and cut by ffmpeg."""
    h = ROW_PITCH * 15 + NAME_H
    r = subprocess.run(["ffmpeg", "-v", "error", "-start_number", "0", "-i", os.path.join(folder, "frame-%06d.png"),
                        "-vf", "crop=%d:%d:%d:%d" % (NAME_W, h, NAME_X, NAME_Y), "-f", "rawvideo", "-pix_fmt", "rgb24",
                        "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    check(r.returncode == 0, "ffmpeg: %s" % r.stderr.decode(errors="replace"))
    size, line = NAME_W * h * 3, NAME_W * 3
    check(len(r.stdout) == size * frames, "%d bytes of frames" % len(r.stdout))
    return [[r.stdout[f * size + k * ROW_PITCH * line:f * size + (k * ROW_PITCH + NAME_H) * line] for k in range(16)]
            for f in range(frames)]


def test_the_csv_gives_the_tick_that_recorded_a_change_and_the_frame_that_first_shows_it():
    """A /d250 recording of a song: each line's `tick` counts the recorded
    ticks from the first, and its `frame` is the PNG frame of the replay
    that first shows it, the display delay's ticks later (the first tick's
    state shows from frame 0; a change in the last ticks, in no frame). In
    the pictures: where a row's note changes (a key, another key, a rest), the
    name cells differ from the frame before in `frame` and in no frame
    between the row's line before and it."""
    frames = 400
    with tempfile.TemporaryDirectory(prefix="export-frames-") as tmp:
        rec, table, pngs = os.path.join(tmp, "d250.zrec"), os.path.join(tmp, "d250.csv"), os.path.join(tmp, "png")
        os.mkdir(pngs)
        refrender("--song", MUSIC + "music002.mid", "--units", "1", "--frames", frames, "--delay", 250,
                  "--record", rec)
        info = dict(line.split(" ", 1) for line in refrender("--replay", rec, "--info").splitlines())
        delay = int(info["delay_ticks"])
        check(delay == 8, "delay_ticks %d" % delay)
        refrender("--replay", rec, "--csv", table)
        refrender("--replay", rec, "--png", pngs)
        rows = list(csv.DictReader(open(table, newline="")))
        check(rows and list(rows[0]) == CSV_COLUMNS, "CSV columns %s" % (list(rows[0]) if rows else None))
        for r in rows:
            tick = int(r["tick"])
            want = "0" if tick == 0 else "" if tick + delay >= frames else str(tick + delay)
            check(r["frame"] == want, "tick %d shown from frame %r, not %r" % (tick, r["frame"], want))

        names = name_cells(pngs, frames)
        before, compared = {}, []
        for r in rows:
            c = int(r["channel"])
            prev, before[c] = before.get(c), r
            if not prev or not r["frame"] or not r["note"] or not prev["note"] or r["note"] == prev["note"]:
                continue
            f, p = int(r["frame"]), int(prev["frame"])
            first = next((g for g in range(p + 1, frames) if names[g][c] != names[g - 1][c]), None)
            compared.append((r["tick"], r["frame"], c, prev["note"], r["note"], first))
            check(first == f, "channel %d, %s to %s at tick %s: the CSV gives frame %d, the pictures %s" %
                  (c, prev["note"], r["note"], r["tick"], f, first))
        check(len(compared) >= 20, "only %d key changes to compare" % len(compared))
        print("tick frame channel note_before note first_changed_png", flush=True)
        for line in compared[:6]:
            print("%4s %5s %7d %11s %4s %17s" % line, flush=True)
        print("%d key changes, each first in the PNG frame the CSV gives" % len(compared), flush=True)


if __name__ == "__main__":
    run_cases([test_midi_songs_recorded_come_back_note_for_note_with_their_instruments_and_pitch,
               test_a_damaged_recording_exports_up_to_its_first_bad_block,
               test_the_csv_gives_the_tick_that_recorded_a_change_and_the_frame_that_first_shows_it])
