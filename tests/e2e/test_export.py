"""A recording becomes music data: the simulated player plays a MIDI file
from the Debian package, zorvane.exe /4 /r records it (also at /h and with
/d250), and refrender --midi gives back the notes the player put on the
shown channels, at the same keys and within half the ticks around them (as
this run measured them, a late tick included) of their time from the song's
start; refrender.exe on Windows writes the same files. A damaged
recording exports what lies before its first bad block, and says so."""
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

SONG = "/usr/share/planetblupi/music/music008.mid"
SECONDS = 10  # of song recorded: enough notes, a modest run
KINDS = {1: "FM", 2: "SSG", 3: "PCM"}
KEY_OFFSET = 24  # key 0 is MIDI note 24, as the simulated player maps it


def vlq(data, p):
    v = 0
    while True:
        b = data[p]
        p += 1
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            return v, p


def read_midi(path):
    """(track name, MIDI note, on ms) of every note of a format-1 file, its
    times through the file's own tempo map; read here on its own."""
    data = open(path, "rb").read()
    check(data[:4] == b"MThd", "%s is not a MIDI file" % path)
    fmt, count, division = struct.unpack(">HHH", data[8:14])
    check(fmt == 1 and not division & 0x8000, "format %d, division %d" % (fmt, division))
    p, tracks = 14, []
    for _ in range(count):
        check(data[p:p + 4] == b"MTrk", "a track chunk at %d" % p)
        length = struct.unpack(">I", data[p + 4:p + 8])[0]
        q, end, tick, name, events, status = p + 8, p + 8 + length, 0, "", [], 0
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
                    events.append((tick, "tempo", int.from_bytes(data[q:q + 3], "big")))
                q += size
                continue
            size = 1 if status & 0xE0 == 0xC0 else 2
            events.append((tick, status, data[q:q + size]))
            q += size
        tracks.append((name, events))
        p = end
    tempo = [(t, us) for t, kind, us in tracks[0][1] if kind == "tempo"]

    def ms(tick):
        at, since, us = 0.0, 0, 500000
        for t, u in tempo:
            if t > tick:
                break
            at += (t - since) * us / 1000.0 / division
            since, us = t, u
        return at + (tick - since) * us / 1000.0 / division

    return [(name, ev[2][0], ms(ev[0])) for name, events in tracks[1:] for ev in events
            if ev[1] != "tempo" and ev[1] & 0xF0 == 0x90 and ev[2][1] > 0]


def sim_notes(log):
    """(slot, track name, MIDI note, song ms) of every key-on the player made."""
    return [(n["slot"], KINDS.get(n["channel_kind"], "Channel") + ("" if n["no"] == 0 else " %d" % n["no"]),
             n["key"] + KEY_OFFSET, n["ms"]) for n in simlog.of_kind(simlog.read(log), "NOTE")]


PLAY_STEP = 10  # ms: the player's play time counts hundredths


def allowance(play, at, period):
    """How far from a key-on at `at` its exported note may lie. A change is
    placed halfway between the tick that saw it and the one before, so: half
    the play time between those two ticks, as this run measured it (a late
    tick, or a player late to publish, widens it), a hundredth for the play
    time's steps and a millisecond for the MIDI file's; never less than a
    tick."""
    i = min(max(bisect.bisect_left(play, at - PLAY_STEP), 1), len(play) - 1)
    return max(period, (play[i] - play[i - 1]) / 2.0 + PLAY_STEP + 1)


def near(times, at, play, period, at_is_key_on):
    """Whether one of `times` lies close enough to `at`, by the allowance at
    the key-on's time: `at` itself when it is a key-on, else each of `times`."""
    return any(abs(t - at) <= allowance(play, at if at_is_key_on else t, period) for t in times)


def record_and_export(variant, results):
    """Records SECONDS of the song with zorvane.exe /4 /r and the variant's
    switches, exports it, and stores the comparison in results."""
    with Session("export" + variant.replace("/", "-")) as s:
        folder = private_folder(s)
        log = s.path("sim.log")
        s.start_sim("--play", s.to_windows_path(SONG), "--log", s.to_windows_path(log), "--log-notes")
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
        # The song time each tick saw (ElapsedTime, in hundredths).
        play = [struct.unpack("<I", e[3][4:8])[0] * 10 for e in entries if e[0] == "tick"]
        mid, table = s.path("song.mid"), s.path("song.csv")
        refrender("--replay", files[0], "--midi", mid, "--csv", table)
        exported = read_midi(mid)
        # Key-ons the display must have seen: on a shown channel, after the
        # first tick (which only primes the key-on counts) and by the last. A
        # tick's play time is in hundredths, so the edges are 10 ms wide.
        shown = [n for n in sim_notes(log) if n[0] < 64]
        made = [n for n in shown if play[0] + 10 <= n[3] <= play[-1]]
        by_key, exported_by_key = {}, {}
        for _, name, note, at in shown:
            by_key.setdefault((name, note), []).append(at)
        for name, note, at in exported:
            exported_by_key.setdefault((name, note), []).append(at)
        back = sum(near(exported_by_key.get((n, k), []), at, play, period, True) for _, n, k, at in made)
        matched = sum(near(by_key.get((n, k), []), at, play, period, False) for n, k, at in exported)
        gaps = [b - a for a, b in zip(play, play[1:])]
        results[variant] = {"made": len(made), "back": back, "exported": len(exported), "matched": matched,
                            "play": (play[0], play[-1]), "widest_tick_ms": max(gaps),
                            "worst_ms": round(max([min([abs(t - at) for t in by_key.get((n, k), [])] or [0])
                                                   for n, k, at in exported] or [0]), 1),
                            "unmatched": [n for n in exported
                                          if not near(by_key.get(n[:2], []), n[2], play, period, False)][:5],
                            "lost": [n for n in made
                                     if not near(exported_by_key.get(n[1:3], []), n[3], play, period, True)][:5]}

        rows = list(csv.DictReader(open(table, newline="")))
        check(rows and set(rows[0]) == {"tick", "ms", "play_time", "channel", "kind", "number", "key", "note", "tone",
                                        "volume", "detune", "pan", "effects", "key_on_count", "masked"},
              "CSV columns %s" % (list(rows[0]) if rows else None))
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


def test_a_midi_song_recorded_comes_back_with_its_notes_at_normal_high_speed_and_delayed():
    variants, results, errors = ["", "/h", "/d250"], {}, {}

    def run(variant):
        try:
            record_and_export(variant, results)
        except Exception as e:  # reported below, with the others' figures
            errors[variant] = e

    threads = [threading.Thread(target=run, args=(v,)) for v in variants]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for v in variants:
        print("%-6s %s" % (v or "plain", results.get(v, errors.get(v))), flush=True)
    check(not errors, "failed: %s" % errors)
    for v, r in results.items():
        check(r["made"] > 100, "%s: only %d key-ons in the recorded part" % (v, r["made"]))
        check(r["back"] * 100 >= r["made"] * 95, "%s: %d of %d key-ons came back" % (v, r["back"], r["made"]))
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
            return r.returncode, r.stdout.decode(errors="replace"), rows, read_midi(path(name + ".mid"))

        rc, text, rows, notes = export(whole, "whole")
        check(rc == 0 and text == "", "exit %d: %s" % (rc, text))
        rc, text, cut_rows, cut_notes = export(cut, "cut")
        check(rc == 1 and "is cut off" in text and "ticks before it were exported" in text, "exit %d: %s" % (rc, text))
        last = int(cut_rows[-1]["tick"])
        check(32 <= last < 399, "the cut file's rows end at tick %d" % last)
        check(cut_rows == rows[:len(cut_rows)] and len(cut_rows) < len(rows), "the rows before the damage differ")
        check(0 < len(cut_notes) < len(notes), "%d notes from the cut file, %d from the whole" % (len(cut_notes),
                                                                                               len(notes)))


if __name__ == "__main__":
    run_cases([test_a_midi_song_recorded_comes_back_with_its_notes_at_normal_high_speed_and_delayed,
               test_a_damaged_recording_exports_up_to_its_first_bad_block])
