"""The sound of a recording, under Wine with a PulseAudio server of the
test's own: RecordSound=input captures what plays into the sink into a .wav
beside the .zrec (the tone's pitch and level come back), with a start and a
sync entry about once a second in the recording; off records no sound and
the format of before; loopback, which Wine does not have, records the state
with "(no sound)" in the title, and so does input with no capture device.
Faults: the sink pulled out mid-recording and another plugged in (the sound
goes on, the time between is silence at its place); another default device
(the sound goes on, any stall silence at its place); the disk of the .wav
filling up (the .wav stops whole, the .zrec goes on); the program killed
(the .wav's sizes are stale, its samples readable to the cut). In every
case the .zrec holds the whole session."""
import glob
import math
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402
from pulse import PulseServer  # noqa: E402
from test_record import close, private_folder, recordings, title, wait_title, walk_recording  # noqa: E402

TONE_HZ = 1000
TONE_LEVEL = 0.25
REC = "ZORVANE - REC"
NO_SOUND = "ZORVANE - REC (no sound)"
STOP_REASONS = {0: "no device", 1: "device lost", 2: "write failed", 3: "unsupported", 4: "format"}
# Wine stamps a stream's packets off their sample count by up to about 10 ms
# over the first seconds after it was opened or moved; the syncs say so.
SYNC_SPREAD_US = 15000
# The .wav stops while this much of its disk is free (the program's reserve).
DISK_RESERVE = 64 << 20


def read_zrec(path):
    """Format, whole blocks' entries (ticks as ("tick", number, clock)) and
    whether the file was cut inside a block."""
    header, entries, cut = walk_recording(path)
    return header["format"], [e[:3] if e[0] == "tick" else e for e in entries if e[0] not in ("units", "repaint", "colours")], cut


def of_kind(entries, kind):
    return [e for e in entries if e[0] == kind]


def check_whole(path, ended=True):
    """The recording of the state: every tick in order; its end entry when
    it was stopped. Returns the entries."""
    fmt, entries, cut = read_zrec(path)
    ticks = [e[1] for e in of_kind(entries, "tick")]
    check(len(ticks) > 20, "%s holds %d ticks" % (path, len(ticks)))
    check(ticks == list(range(ticks[0], ticks[0] + len(ticks))), "%s misses ticks" % path)
    if ended:
        check(not cut and entries[-1] == ("end", len(ticks), 0), "%s does not end cleanly: %s" % (path, entries[-1:]))
    return fmt, entries


def read_wav(path):
    """The header's fields, its two sizes, and the float samples of the
    first channel read to the file's real end (whole frames)."""
    data = open(path, "rb").read()
    check(data[:4] == b"RIFF" and data[8:16] == b"WAVEfmt ", "%s is not a WAV" % path)
    fmt_size = struct.unpack("<I", data[16:20])[0]
    tag, channels, rate, _, align, bits = struct.unpack("<HHIIHH", data[20:36])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", data[44:46])[0]  # the sub-format's
    at = 20 + fmt_size + (fmt_size & 1)
    check(data[at:at + 4] == b"data", "%s: no data chunk after the format" % path)
    header = {"riff": struct.unpack("<I", data[4:8])[0], "data": struct.unpack("<I", data[at + 4:at + 8])[0],
              "tag": tag, "channels": channels, "rate": rate, "bits": bits, "align": align,
              "extensible": struct.unpack("<H", data[20:22])[0] == 0xFFFE, "offset": at + 8,
              "real": len(data) - at - 8}
    check(tag == 3 and bits == 32, "%s holds tag %d, %d bits: the test reads float" % (path, tag, bits))
    frames = header["real"] // align
    samples = struct.unpack_from("<%df" % (frames * channels), data, at + 8)[::channels]
    return header, samples


def tone_in(samples, rate, start, seconds=0.5):
    """Pitch (from rising zero crossings) and peak of a stretch."""
    at, n = int(round(start * rate)), int(round(seconds * rate))
    seg = samples[at:at + n]
    check(len(seg) == n, "the sound ends before %.2f s" % (start + seconds))
    crossings = [i for i in range(1, len(seg)) if seg[i - 1] < 0 <= seg[i]]
    if len(crossings) < 2:
        return 0.0, max(abs(v) for v in seg)
    pitch = (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])
    return pitch, max(abs(v) for v in seg)


def loud_stretches(samples, rate, level=0.05, block=0.01):
    """(start, end) in seconds of the stretches louder than `level`."""
    n = int(block * rate)
    out, start = [], None
    for b in range(len(samples) // n):
        loud = max(abs(v) for v in samples[b * n:(b + 1) * n]) > level
        if loud and start is None:
            start = b * block
        if not loud and start is not None:
            out.append((start, b * block))
            start = None
    if start is not None:
        out.append((start, len(samples) // n * block))
    return out


def check_tone(samples, rate, start, what):
    pitch, peak = tone_in(samples, rate, start)
    print("%s: %.1f Hz, peak %.3f" % (what, pitch, peak), flush=True)
    check(abs(pitch - TONE_HZ) < 2, "%s: the tone comes back at %.1f Hz" % (what, pitch))
    check(abs(peak - TONE_LEVEL) < 0.01, "%s: the tone comes back at %.3f" % (what, peak))


def check_syncs(entries, rate, what):
    """A sync about once a second of sound; each segment's syncs on one line
    (samples against microseconds, a gap's silence being time too) within
    SYNC_SPREAD_US, its slope within 1 % of the rate (a few seconds of Wine's
    stamps after a stream opened run that far off)."""
    syncs = of_kind(entries, "sync")
    check(len(syncs) >= 2, "%s: %d sync entries" % (what, len(syncs)))
    gaps = of_kind(entries, "gap")
    starts = [e[1] for e in of_kind(entries, "start")] + [float("inf")]
    worst = 0
    for first, end in zip(starts, starts[1:]):
        seg = [y for y in syncs if first <= y[1] < end]
        for a, b in zip(seg, seg[1:]):
            silence = sum(g[2] for g in gaps if a[1] <= g[1] < b[1])
            check(b[1] - a[1] - silence <= 1.2 * rate, "%s: syncs %d and %d are far apart" % (what, a[1], b[1]))
        if len(seg) < 2:
            continue
        n = len(seg)
        mx, my = sum(y[1] for y in seg) / n, sum(y[2] for y in seg) / n
        slope = sum((y[1] - mx) * (y[2] - my) for y in seg) / sum((y[1] - mx) ** 2 for y in seg)
        check(abs(slope * rate / 1e6 - 1) < 1e-2, "%s: the syncs from %d run at %.6f of the rate" %
              (what, first, slope * rate / 1e6))
        worst = max([worst] + [abs(y[2] - (my + slope * (y[1] - mx))) for y in seg])
    print("%s: %d syncs, at most %.0f us off their segment's line" % (what, len(syncs), worst), flush=True)
    check(worst <= SYNC_SPREAD_US, "%s: a sync is %.0f us off its segment's line" % (what, worst))
    return syncs


def wav_of(zrec):
    return zrec[:-5] + ".wav"


def play_tone(pulse, seconds, name="tone.wav"):
    """paplay of a tone into the default sink; the process."""
    path = os.path.join(pulse.folder, name)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", str(seconds), "sine",
                    str(TONE_HZ), "vol", str(TONE_LEVEL)], check=True, timeout=60)
    return subprocess.Popen(["paplay", path], env=pulse._base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wav_seconds(path):
    return max(0, os.path.getsize(path) - 68) / 384000.0 if os.path.exists(path) else 0


def wait_sound(s, path, seconds, what):
    s.wait_for(lambda: wav_seconds(path) >= seconds, 90, "%.1f s of sound in the .wav (%s)" % (seconds, what))


def start_recording(s, sound, *args):
    folder = private_folder(s)
    s.probe("reg-set-text", "RecordSound", sound)
    s.start_sim()
    proc = s.start_zorvane("/r", *args)
    s.wait_window("ZORVANE", 90)
    s.wait_for(lambda: recordings(folder), 30, "the recording's file")
    return folder, proc


def f9(s):
    window = s.xdotool("search", "--name", "^ZORVANE").split()[0]
    s.xdotool("windowfocus", "--sync", window)
    s.xdotool("key", "--window", window, "F9")


def capturing(s, pulse, seconds, what):
    """A recording with input capturing a tone, `seconds` of it in the .wav:
    (recording, .wav, zorvane's process, the tone's player)."""
    folder, proc = start_recording(s, "input")
    rec = recordings(folder)[0]
    wait_title(s, REC, "capturing")
    player = play_tone(pulse, 30)
    wait_sound(s, wav_of(rec), seconds, what)
    return rec, wav_of(rec), proc, player


def replay_tone(s, pulse, player, rec):
    """Once the new device's start entry is in, the tone again (into the
    new default sink), and 2.5 s of it captured. Returns the new player."""
    starts = s.wait_for(lambda: of_kind(read_zrec(rec)[1], "start")[1:], 60, "the new device's start entry")
    player.kill()
    player.wait(30)
    player = play_tone(pulse, 30, "tone2.wav")
    s.wait_for(lambda: wav_seconds(wav_of(rec)) > starts[0][1] / 48000.0 + 2.5, 90, "sound from the new device")
    return player


def end_and_read(s, proc, player, rec, what):
    """Closes ZORVANE, stops the tone; the whole recording's entries and its
    start, stop and gap entries."""
    close(s, proc)
    player.kill()
    player.wait(30)
    _, entries = check_whole(rec)
    sound = [e for e in entries if e[0] in ("start", "stop", "gap")]
    print("%s: %s" % (what, sound), flush=True)
    return entries, sound


def check_tone_after(samples, resumed, what):
    """The tone in the .wav from `resumed` seconds on."""
    loud_after = [x for x in loud_stretches(samples, 48000) if x[1] > resumed + 1]
    check(loud_after, "no tone %s" % what)
    check_tone(samples, 48000, max(loud_after[0][0], resumed) + 0.5, what)


def test_input_captures_the_sound_and_off_and_loopback_record_none():
    with Session("sound-input") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        folder, proc = start_recording(s, "input")
        rec = recordings(folder)[0]
        wait_title(s, REC, "capturing the default capture device")
        player = play_tone(pulse, 6)
        wait_sound(s, wav_of(rec), 5, "input")
        # Loopback next, which Wine does not have; a value in any case.
        s.probe("reg-set-text", "RecordSound", "LoopBack")
        f9(s)
        wait_title(s, "ZORVANE", "after F9 stopped the recording")
        player.wait(30)
        f9(s)
        s.wait_for(lambda: len(recordings(folder)) == 2, 30, "the loopback recording")
        wait_title(s, NO_SOUND, "loopback under Wine")
        loop = recordings(folder)[1]
        s.wait_for(lambda: len(read_zrec(loop)[1]) > 60, 60, "ticks in the loopback recording")
        f9(s)
        wait_title(s, "ZORVANE", "after F9 stopped the loopback recording")
        s.probe("reg-set-text", "RecordSound", "off")
        f9(s)
        wait_title(s, REC, "RecordSound off")
        s.wait_for(lambda: len(recordings(folder)) == 3, 30, "the recording without sound")
        plain = recordings(folder)[2]
        s.wait_for(lambda: len(read_zrec(plain)[1]) > 60, 60, "ticks in the recording without sound")
        close(s, proc)

        fmt, entries = check_whole(rec)
        check(fmt == 3, "a recording with sound is format %d" % fmt)
        header, samples = read_wav(wav_of(rec))
        print("input: %s" % header, flush=True)
        check(header["extensible"] and header["rate"] == 48000 and header["channels"] == 2,
              "the .wav is not the device's format: %s" % header)
        check(header["data"] == header["real"] and header["riff"] == header["real"] + header["offset"] - 8,
              "the closed .wav's sizes %s are not its length" % header)
        starts = of_kind(entries, "start")
        check(starts == [("start", 0, 48000, 2, 32, 3)], "start entries %s" % starts)
        check(not of_kind(entries, "stop") and not of_kind(entries, "gap"), "a clean capture has no stop or gap")
        syncs = check_syncs(entries, 48000, "input")
        frames = len(samples)
        check(syncs[-1][1] > frames - 1.2 * 48000, "no sync in the last second (%d of %d)" % (syncs[-1][1], frames))
        # The sync times are on the ticks' clock: within the recording's ticks.
        ticks = of_kind(entries, "tick")
        start_clock = struct.unpack("<I", open(rec, "rb").read()[48:52])[0]
        first_us, last_us = (ticks[0][2] - start_clock) * 1000, (ticks[-1][2] - start_clock) * 1000
        check(first_us - 100000 <= syncs[0][2] <= last_us and syncs[-1][2] <= last_us + 100000,
              "syncs %d..%d us lie outside the ticks' %d..%d us" % (syncs[0][2], syncs[-1][2], first_us, last_us))
        loud = loud_stretches(samples, 48000)
        check(loud, "the .wav holds no tone")
        longest = max(loud, key=lambda x: x[1] - x[0])
        check(longest[1] - longest[0] > 3, "the tone lasts only %s" % (longest,))
        check_tone(samples, 48000, longest[0] + 1, "input")

        fmt, entries = check_whole(loop)
        check(fmt == 3, "a loopback recording is format %d" % fmt)
        check([e for e in entries if e[0] in ("start", "stop", "gap", "sync")] == [("stop", 0, 3)],
              "loopback under Wine: %s" % [e for e in entries if e[0] != "tick"])
        check(not os.path.exists(wav_of(loop)), "a .wav without sound")
        fmt, entries = check_whole(plain)
        check(fmt in (1, 2) and not [e for e in entries if e[0] in ("start", "stop", "gap", "sync")],
              "RecordSound=off: format %d with sound entries" % fmt)
        check(not os.path.exists(wav_of(plain)), "a .wav with RecordSound=off")
        print("fault table: loopback under Wine | %s | format 3, whole, one stop (unsupported) at 0 | none" % NO_SOUND)


def test_input_with_no_capture_device_records_the_state_alone():
    with Session("sound-nodevice") as s:
        # A server that is not there: Wine finds no sound device at all.
        s.env.update({"PULSE_SERVER": "unix:" + s.path("no-such-server"), "XDG_RUNTIME_DIR": s.path("run")})
        os.makedirs(s.path("run"), mode=0o700)
        folder, proc = start_recording(s, "input")
        wait_title(s, NO_SOUND, "input with no device")
        rec = recordings(folder)[0]
        s.wait_for(lambda: len(read_zrec(rec)[1]) > 60, 60, "ticks in the recording")
        close(s, proc)
        fmt, entries = check_whole(rec)
        sound = [e for e in entries if e[0] in ("start", "stop", "gap", "sync")]
        check(fmt == 3 and sound == [("stop", 0, 0)], "no device: format %d, %s" % (fmt, sound))
        check(not os.path.exists(wav_of(rec)), "a .wav without a device")
        print("fault table: input, no capture device | %s | format 3, whole, one stop (no device) at 0 | none"
              % NO_SOUND)


def test_the_sink_pulled_out_and_another_plugged_in():
    with Session("sound-unplug") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        rec, wav, proc, player = capturing(s, pulse, 3, "before the sink goes")
        pulse.unload_sink()
        wait_title(s, NO_SOUND, "the sink gone")
        size = os.path.getsize(wav)
        s.wait_for(lambda: len(of_kind(read_zrec(rec)[1], "tick")) > 31 * 7, 60, "seven seconds of ticks")
        check(os.path.getsize(wav) == size, "the .wav grew with no device")
        pulse.load_sink()
        wait_title(s, REC, "another sink plugged in")
        player = replay_tone(s, pulse, player, rec)
        entries, sound = end_and_read(s, proc, player, rec, "unplugged")
        check([e[0] for e in sound] == ["start", "stop", "gap", "start"], "entries %s" % sound)
        _, stop, gap, again = sound
        check(stop[2] == 1, "the stop's reason is %s" % STOP_REASONS.get(stop[2]))
        check(gap[1] == stop[1] and again[1] == gap[1] + gap[2], "the gap %s is not between %s and %s" %
              (gap, stop, again))
        syncs = check_syncs(entries, 48000, "unplugged")
        # The silence is as long as the device was away, on the clock: the
        # old line's time at the stop, the new segment's first sync.
        before = [y for y in syncs if y[1] < stop[1]][-1]
        after = [y for y in syncs if y[1] >= again[1]][0]
        away_us = after[2] - (before[2] + (stop[1] - before[1]) * 1e6 / 48000)
        expected = away_us * 48000 / 1e6 - (after[1] - again[1])
        print("away %.0f us by the syncs, silence %d frames (%.0f us)" % (away_us, gap[2], gap[2] / 0.048), flush=True)
        check(abs(gap[2] - expected) < 48 * 50, "a gap of %d frames for %.0f us away" % (gap[2], away_us))
        header, samples = read_wav(wav)
        check(header["data"] == header["real"], "the closed .wav's sizes are stale: %s" % header)
        check_tone(samples, 48000, stop[1] / 48000.0 - 1, "before the sink went")
        check(max(abs(v) for v in samples[gap[1]:gap[1] + gap[2]]) == 0, "the gap is not silence")
        check_tone_after(samples, again[1] / 48000.0, "from the new sink")
        print("fault table: sink unloaded, another loaded | %s while gone, then %s | whole; start, stop (device "
              "lost), gap %.2f s, start | tone, %.2f s of zeros at its place, tone" %
              (NO_SOUND, REC, gap[2] / 48000.0, gap[2] / 48000.0), flush=True)


def test_another_default_device_takes_over():
    with Session("sound-default") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        rec, wav, proc, player = capturing(s, pulse, 3, "before the default changes")
        changed = wav_seconds(wav)
        # The first sink stays, the new one is the default. Wine keeps one
        # default endpoint and the server moves its stream (and the tone's)
        # over, which stalls it: either a new start or a gap, never a stop.
        pulse.load_sink()
        s.wait_for(lambda: wav_seconds(wav) > changed + 6, 90, "sound after the default changed")
        check(title(s) == REC, "the title reads %r" % title(s))
        entries, sound = end_and_read(s, proc, player, rec, "default changed")
        kinds = [e[0] for e in sound]
        check(kinds[0] == "start" and "stop" not in kinds, "entries %s" % sound)
        check_syncs(entries, 48000, "default changed")
        header, samples = read_wav(wav)
        for g in of_kind(entries, "gap"):
            check(max(abs(v) for v in samples[g[1]:g[1] + g[2]]) == 0, "the gap at %d is not silence" % g[1])
        check_tone_after(samples, changed + 3, "after the default changed")
        gap = sum(e[2] for e in sound if e[0] == "gap") / 48000.0
        print("fault table: default device changed | %s throughout | whole; %s | tone, %.2f s of zeros at its "
              "place, tone" % (REC, ", ".join(kinds), gap), flush=True)


def test_a_full_disk_stops_the_sound_and_the_recording_goes_on():
    with Session("sound-disk") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        small = s.path("small")
        os.makedirs(small)
        # Room for three seconds of sound beyond the reserve.
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (DISK_RESERVE + (3 << 20)), "tmpfs", small],
                           capture_output=True)
        if r.returncode != 0:
            print("SKIP: mounting a small tmpfs was refused (%s): the full disk is not tried" %
                  r.stderr.decode(errors="replace").strip(), flush=True)
            return
        try:
            s.probe("reg-set-text", "RecordFolder", s.to_windows_path(small))
            s.probe("reg-set-text", "RecordSound", "input")
            s.start_sim()
            proc = s.start_zorvane("/r")
            s.wait_window("ZORVANE", 90)
            wait_title(s, REC, "capturing")
            player = play_tone(pulse, 60)
            wait_title(s, NO_SOUND, "the disk below the reserve")
            rec = recordings(small)[0]
            ticks = len(of_kind(read_zrec(rec)[1], "tick"))
            size = os.path.getsize(wav_of(rec))
            s.wait_for(lambda: len(of_kind(read_zrec(rec)[1], "tick")) > ticks + 31 * 3, 60, "the recording going on")
            check(os.path.getsize(wav_of(rec)) == size, "the .wav grew after it stopped")
            close(s, proc)
            player.kill()
            player.wait(30)
            fmt, entries = check_whole(rec)
            stops = of_kind(entries, "stop")
            check(len(stops) == 1 and stops[0][2] == 2, "stop entries %s" % stops)
            header, samples = read_wav(wav_of(rec))
            check(header["data"] == header["real"], "the stopped .wav's sizes are stale: %s" % header)
            check(stops[0][1] == len(samples), "the stop at %d, the .wav holds %d frames" % (stops[0][1], len(samples)))
            free = shutil.disk_usage(small).free
            check(free >= DISK_RESERVE - (1 << 20), "only %d bytes left free" % free)
            check_tone(samples, 48000, len(samples) / 48000.0 - 1, "before the disk filled")
            print("fault table: disk of the .wav full | %s | whole, stop (write failed) at %.2f s | %.2f s of tone, "
                  "sizes up to date" % (NO_SOUND, stops[0][1] / 48000.0, len(samples) / 48000.0), flush=True)
        finally:
            s.close()
            subprocess.run(["umount", small], check=False)


def test_a_killed_recording_leaves_a_wav_readable_to_the_cut():
    with Session("sound-kill") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        rec, _, proc, player = capturing(s, pulse, 4.5, "before the kill")
        proc.kill()
        proc.wait(30)
        s.close()
        player.kill()
        player.wait(30)
        fmt, entries = check_whole(rec, ended=False)
        check(fmt == 3 and of_kind(entries, "start") and of_kind(entries, "sync"), "the cut recording's sound entries")
        header, samples = read_wav(wav_of(rec))
        stale = header["real"] - header["data"]
        print("killed: %s, sizes %d bytes short" % (header, stale), flush=True)
        # Brought up to date about once a second as it grew (a busy machine may
        # run a second or two behind), never past what is there.
        check(0 <= stale and header["data"] >= 384000,
              "the cut .wav's data size %d for %d bytes" % (header["data"], header["real"]))
        check(header["riff"] == header["data"] + header["offset"] - 8, "RIFF size %d" % header["riff"])
        check(len(samples) / 48000.0 >= 4.5, "only %.2f s readable" % (len(samples) / 48000.0))
        loud = loud_stretches(samples, 48000)
        check(loud and loud[-1][1] >= len(samples) / 48000.0 - 0.02, "the tone stops before the cut: %s" % loud[-1:])
        check_tone(samples, 48000, len(samples) / 48000.0 - 0.6, "the last half second before the cut")
        print("fault table: killed | (gone) | whole blocks up to the cut, start and syncs | sizes %.2f s stale, "
              "%.2f s of tone readable to the cut" % (stale / 384000.0, len(samples) / 48000.0), flush=True)


if __name__ == "__main__":
    run_cases([
        test_input_captures_the_sound_and_off_and_loopback_record_none,
        test_input_with_no_capture_device_records_the_state_alone,
        test_the_sink_pulled_out_and_another_plugged_in,
        test_another_default_device_takes_over,
        test_a_full_disk_stops_the_sound_and_the_recording_goes_on,
        test_a_killed_recording_leaves_a_wav_readable_to_the_cut,
    ])
