"""Sound for the tests that listen: MIDI files of notes at known times and
pitches, WAV files read as plain numbers, and where a note begins and at
what pitch, in plain Python."""
import math
import struct

from harness import check

RATE = 48000
DIVISION = 480
US_PER_BEAT = 500000


def ticks(ms):
    return round(ms * 1000 * DIVISION / US_PER_BEAT)


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def write_midi(path, notes, times_ms, note_ms, programs=((1, 80),)):
    """A format 0 file of `notes` ((MIDI note, MIDI channel), ...) starting at
    `times_ms`, each `note_ms` long. Returns the notes' times as the file
    holds them (its ticks), in ms."""
    events = [(0, bytes([0xFF, 0x51, 3]) + US_PER_BEAT.to_bytes(3, "big"))]
    events += [(0, bytes([0xC0 | ch, program])) for ch, program in programs]
    for (note, ch), ms in zip(notes, times_ms):
        events.append((ticks(ms), bytes([0x90 | ch, note, 100])))
        events.append((ticks(ms + note_ms), bytes([0x80 | ch, note, 0])))
    end = ticks(times_ms[-1] + 1500)
    events.sort(key=lambda e: e[0])
    track, last = b"", 0
    for tick, data in events:
        track += var_len(tick - last) + data
        last = tick
    track += var_len(end - last) + bytes([0xFF, 0x2F, 0])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
    return [ticks(ms) * US_PER_BEAT / DIVISION / 1000 for ms in times_ms]


def read_mono(path):
    """A 16-bit stereo WAV as floats (left + right); its sizes may be stale."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    check(at >= 0, "no data in %s" % path)
    raw = data[at + 8:]
    raw = raw[:len(raw) // 4 * 4]
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return [values[i] + values[i + 1] for i in range(0, len(values), 2)]


def goertzel(x, hz, rate=RATE):
    w = 2 * math.pi * hz / rate
    c = 2 * math.cos(w)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + c * s1 - s2, s1
    return s1 * s1 + s2 * s2 - c * s1 * s2


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def strongest_note(x, rate=RATE):
    return max(range(40, 100), key=lambda n: goertzel(x, midi_hz(n), rate))


def onset(x, near, search_ms=(-40, 120), rate=RATE):
    """The first sample past a fifth of the note's peak, searching around `near` (a sample)."""
    a = max(0, near + search_ms[0] * rate // 1000)
    b = min(len(x), near + search_ms[1] * rate // 1000)
    check(b > a, "no sound near %.3f s" % (near / rate))
    peak = max(abs(v) for v in x[a:b])
    check(peak > 500, "no note near %.3f s (peak %d)" % (near / rate, peak))
    return next(i for i in range(a, b) if abs(x[i]) > peak / 5)
