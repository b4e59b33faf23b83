"""Recording the live display and drawing it again: /r records a whole
session with every tick and the unit changes made during it; a replay of a
still scenario equals the live window pixel for pixel; F9 starts and stops
recordings of their own; a folder that cannot be written says so in the
title while the display goes on; a recording becomes a video with one frame
per tick at the recorded rate, whose zoomed frames are the replay's own; at
/z2 with a display delay /r and F9 record, the header keeps the delay, and
the replay shows each tick's picture that many ticks late, as the window
did."""
import getpass
import glob
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOST_DIR, SOURCE_DIR, WIN32_DIR, Image, Session, check, run_cases  # noqa: E402

SCENARIOS = os.path.join(SOURCE_DIR, "tests", "e2e", "scenarios")
REFRENDER = os.path.join(HOST_DIR, "refrender")
WM_COMMAND = 0x0111
CMD_CLOSE = 40011
CMD_UNIT_MORE = 1007
SETTLED = 120


SOUND_KINDS = {0: ("start", "<QIHHH"), 1: ("sync", "<Qq"), 2: ("gap", "<QQ"), 3: ("stop", "<QB")}


def walk_recording(path):
    """The file's header fields, every entry of its whole blocks as a tuple
    (a tick: "tick", number, clock, units, snapshot bytes; a sound entry: its
    kind's name and fields) and whether it ends inside a block (the writer
    is still on it, or the file was cut); read here on their own so the
    tests do not lean on the program's reader."""
    data = open(path, "rb").read()
    check(data[:8] == b"ZREC\r\n\x1a\n", "%s is not a recording" % path)
    check(struct.unpack("<I", data[60:64])[0] == zlib.crc32(data[:60]), "header checksum")
    header = {"format": struct.unpack("<H", data[8:10])[0], "units": data[12], "speed": data[13],
              "period": struct.unpack("<I", data[16:20])[0], "delay": struct.unpack("<HH", data[52:56])}
    entries, at, index, cut = [], 64, 0, False
    while at + 24 <= len(data):
        magic, number, raw_size, packed_size, crc, head_crc = struct.unpack("<4sIIIII", data[at:at + 24])
        packed = data[at + 24:at + 24 + packed_size]
        if len(packed) < packed_size:
            cut = True
            break
        check(magic == b"ZBLK" and number == index and head_crc == zlib.crc32(data[at:at + 20]), "block %d" % index)
        check(crc == zlib.crc32(packed), "block %d contents" % index)
        raw = zlib.decompress(packed)
        check(len(raw) == raw_size, "block %d size" % index)
        p, base = 0, 0  # each block's snapshots are XORed with the one before, from zeros
        while p < len(raw):
            kind = raw[p]
            if kind == 1:
                tick, clock, units = struct.unpack("<IIB", raw[p + 1:p + 10])
                n = 32 + 192 + units * 16 * 48
                base ^= int.from_bytes(raw[p + 10:p + 10 + n], "little")
                entries.append(("tick", tick, clock, units, base.to_bytes(n, "little")))
                p += 10 + n
            elif kind == 2:
                entries.append(("units", raw[p + 1]))
                p += 2
            elif kind == 3:
                entries.append(("repaint",))
                p += 1
            elif kind == 4:
                entries.append(("end",) + struct.unpack("<IB", raw[p + 1:p + 6]))
                p += 6
            elif kind == 5:
                entries.append(("colours", raw[p + 1]))
                p += 2 + 3 * raw[p + 1]
            elif kind == 6 and raw[p + 1] in SOUND_KINDS:
                name, layout = SOUND_KINDS[raw[p + 1]]
                size = struct.calcsize(layout)
                entries.append((name,) + struct.unpack(layout, raw[p + 2:p + 2 + size]))
                p += 2 + size
            else:
                raise AssertionError("unknown entry %d in block %d" % (kind, index))
        at += 24 + packed_size
        index += 1
    return header, entries, cut


def read_recording(path):
    """The header fields and the entries of a recording of the display alone
    (a tick as "tick", number, units, snapshot bytes)."""
    header, entries, _ = walk_recording(path)
    out = []
    for e in entries:
        check(e[0] in ("tick", "units", "repaint", "end"), "a %s entry in a recording of the display alone" % e[0])
        out.append(("tick", e[1], e[3], e[4]) if e[0] == "tick" else e)
    return header, out


def ticks_of(entries):
    return [e[1] for e in entries if e[0] == "tick"]


def recordings(folder):
    return sorted(glob.glob(os.path.join(folder, "zorvane-*.zrec")))


def title(s):
    return s.probe("title", "ZORVANE", check_rc=False)


def wait_title(s, text, what):
    s.wait_for(lambda: title(s) == text, 60, "the title %r (%s); it reads %r" % (text, what, title(s)))


def private_folder(s):
    folder = s.path("rec")
    check(s.probe("reg-set-text", "RecordFolder", s.to_windows_path(folder)) == "", "RecordFolder not set")
    # The recording of the state alone: the sound has tests of its own.
    check(s.probe("reg-set-text", "RecordSound", "off") == "", "RecordSound not set")
    return folder


def close(s, proc):
    s.probe("post", "ZORVANE", WM_COMMAND, CMD_CLOSE, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not exit with 0")


def refrender(*args):
    r = subprocess.run([REFRENDER] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=300)
    check(r.returncode == 0, "refrender %s failed: %s" % (" ".join(map(str, args)), r.stdout.decode(errors="replace")))
    return r.stdout.decode()


def video_facts(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,r_frame_rate,width,height", "-of", "default=nw=1", path],
                         stdout=subprocess.PIPE, check=True, timeout=300).stdout.decode()
    return dict(line.split("=", 1) for line in out.split())


def rgb24(path, frames=None):
    """The RGB bytes of a PNG, or of a video's first frames, as ffmpeg decodes them."""
    count = [] if frames is None else ["-frames:v", str(frames)]
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path] + count + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True, timeout=300).stdout


def crop(rgb, width, x, w, h):
    return b"".join(rgb[(y * width + x) * 3:(y * width + x + w) * 3] for y in range(h))


def render_video(src, out, *args):
    r = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "render-video.sh"), src, out] + list(args),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
                       env=dict(os.environ, ZORVANE_REFRENDER=REFRENDER))
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 0, "render-video.sh failed: %s" % text)
    check("first frame shown at " in text, "no start time printed: %s" % text)
    return video_facts(out)


def test_whole_session_of_the_demo_song_with_a_unit_change_then_a_video():
    with Session("record-demo") as s:
        # The default folder: Documents\ZORVANE, made on the first recording.
        # (The template's Documents is a link to the home folder; give this
        # prefix a folder of its own.)
        documents = os.path.join(s.prefix, "drive_c", "users", getpass.getuser(), "Documents")
        if os.path.islink(documents):
            os.unlink(documents)
        os.makedirs(documents, exist_ok=True)
        folder = os.path.join(documents, "ZORVANE")
        check(not os.path.exists(folder), "the record folder exists before the first recording")
        s.probe("reg-set-text", "RecordSound", "off")  # the state alone: the sound has tests of its own
        s.start_sim()
        proc = s.start_zorvane("/r")
        win = s.wait_window("ZORVANE", 90)
        wait_title(s, "ZORVANE - REC", "recording with /r")
        files = s.wait_for(lambda: recordings(folder), 30, "a recording in Documents\\ZORVANE")

        def recorded_ticks(n):
            return len(ticks_of(read_recording(files[0])[1])) >= n

        s.wait_for(lambda: recorded_ticks(300), 120, "ten seconds of ticks")
        s.probe("post", "ZORVANE", WM_COMMAND, CMD_UNIT_MORE, 0)
        s.wait_for(lambda: s.find_window("ZORVANE")[3] == win[3] + 342, 60, "the window to grow by a unit")
        s.wait_for(lambda: recorded_ticks(625), 120, "twenty seconds of ticks")
        close(s, proc)

        check(len(recordings(folder)) == 1, "more than one file: %s" % recordings(folder))
        header, entries = read_recording(files[0])
        ticks = ticks_of(entries)
        check(header["units"] == 2 and header["period"] == 32, "header %s" % header)
        check(len(ticks) >= 625, "only %d ticks" % len(ticks))
        check(ticks == list(range(ticks[0], ticks[0] + len(ticks))), "gaps in the tick numbers")
        check(entries[-1] == ("end", len(ticks), 0), "the recording does not end cleanly: %s" % (entries[-1],))
        change = entries.index(("units", 3))
        units_after = {e[2] for e in entries[change:] if e[0] == "tick"}
        check(units_after == {3}, "ticks after the unit change show %s units" % units_after)
        check({e[2] for e in entries[:change] if e[0] == "tick"} == {2}, "ticks before the change")

        video = render_video(files[0], s.path("demo.mp4"))
        check(video == {"width": "1258", "height": "700", "r_frame_rate": "125/4", "nb_read_frames": str(len(ticks))},
              "video %s for %d ticks" % (video, len(ticks)))
        # Zoom 2 over two seconds from the unit change on.
        after = next(e for e in entries[change:] if e[0] == "tick")
        from_s = (after[1] - ticks[0]) * 0.032
        expected = len([t for t in ticks if from_s <= (t - ticks[0]) * 0.032 < from_s + 2])
        video = render_video(files[0], s.path("zoom2.mp4"), "--zoom", "2", "--from", "%.3f" % from_s,
                             "--to", "%.3f" % (from_s + 2))
        check(video == {"width": "2516", "height": "1400", "r_frame_rate": "125/4", "nb_read_frames": str(expected)},
              "zoomed video %s, %d frames expected" % (video, expected))
        # Its first frames, decoded, are the replay's own pictures at zoom 2.
        frames = s.path("zoom2-frames")
        os.makedirs(frames)
        refrender("--replay", files[0], "--zoom", 2, "--png", frames, "--from", "%.3f" % from_s,
                  "--to", "%.3f" % (from_s + 0.07))
        pngs = sorted(os.listdir(frames))
        check(len(pngs) == 3, "replayed frames %s" % pngs)
        decoded, size = rgb24(s.path("zoom2.mp4"), len(pngs)), 2516 * 1400 * 3
        for i, name in enumerate(pngs):
            check(decoded[i * size:(i + 1) * size] == rgb24(os.path.join(frames, name)),
                  "video frame %d differs from the replay's %s" % (i, name))


def test_replay_of_a_still_scenario_equals_the_live_window():
    with Session("record-replay") as s:
        scenario = os.path.join(SCENARIOS, "display_busy.scn")
        reference = s.path("reference.png")
        refrender("--scenario", scenario, "--units", "4", "--frames", SETTLED, "--out", reference)
        reference = Image(reference)
        folder = private_folder(s)
        s.start_sim("--scenario", s.to_windows_path(scenario))
        proc = s.start_zorvane("/4", "/r")
        win = s.wait_window("ZORVANE", 90)
        _, x, y, w, h = win[:5]
        s.wait_for(lambda: s.screenshot("live.png").diff_count(x, y, reference, 1)[0] == 0, 60,
                   "the live window to settle")
        live = s.screenshot("live.png")
        close(s, proc)

        files = recordings(folder)
        check(len(files) == 1, "recordings: %s" % files)
        ticks = ticks_of(read_recording(files[0])[1])
        # The player's version as the window's status panel shows it.
        info = refrender("--replay", files[0], "--info").splitlines()
        check("player_version 7.9.97 (KELTRA 709A)" in info, "--info says %s" % info)
        frames = s.path("frames")
        os.makedirs(frames)
        # The last second: every frame of a settled still scenario is alike.
        last = (ticks[-1] - ticks[0]) * 0.032
        refrender("--replay", files[0], "--png", frames, "--from", "%.3f" % (last - 1))
        pngs = sorted(os.listdir(frames))
        check(pngs and pngs[-1] == "frame-%06d.png" % (ticks[-1] - ticks[0]), "frames written: %s" % pngs[-3:])
        replayed = Image(os.path.join(frames, pngs[-1]))
        check((replayed.width, replayed.height) == (w, h), "replayed frame is %dx%d" % (replayed.width, replayed.height))
        count, first = live.diff_count(x, y, replayed)
        check(count == 0, "%d pixels differ between window and replay, first %s" % (count, first[:5]))

        # The Windows build of the renderer draws the same frame.
        windows_frames = s.path("windows-frames")
        os.makedirs(windows_frames)
        r = subprocess.run(["wine", os.path.join(WIN32_DIR, "refrender.exe"), "--replay", s.to_windows_path(files[0]),
                            "--png", s.to_windows_path(windows_frames), "--from", "%.3f" % last],
                           env=s.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        check(r.returncode == 0, "refrender.exe failed: %s" % r.stdout.decode(errors="replace"))
        from_windows = Image(os.path.join(windows_frames, pngs[-1]))
        check(from_windows.rgb == replayed.rgb, "refrender.exe draws another picture")


def test_f9_stops_and_starts_recordings_of_their_own():
    with Session("record-f9") as s:
        folder = private_folder(s)
        s.start_sim()
        proc = s.start_zorvane("/r")
        s.wait_window("ZORVANE", 90)
        wait_title(s, "ZORVANE - REC", "recording with /r")
        window = s.xdotool("search", "--name", "^ZORVANE").split()[0]

        def f9():
            s.xdotool("windowfocus", "--sync", window)
            s.xdotool("key", "--window", window, "F9")

        def grows(path):
            size = os.path.getsize(path)
            s.wait_for(lambda: os.path.getsize(path) > size, 30, "%s to grow" % path)

        s.wait_for(lambda: recordings(folder), 30, "the first recording")
        grows(recordings(folder)[0])
        f9()
        wait_title(s, "ZORVANE", "after F9 stopped the recording")
        f9()
        wait_title(s, "ZORVANE - REC", "after F9 started a second one")
        s.wait_for(lambda: len(recordings(folder)) == 2, 30, "a second file")
        second = [f for f in recordings(folder)][-1]
        grows(second)
        f9()
        wait_title(s, "ZORVANE", "after F9 stopped the second one")
        for path in recordings(folder):
            entries = read_recording(path)[1]
            ticks = ticks_of(entries)
            check(ticks and entries[-1] == ("end", len(ticks), 0), "%s does not end cleanly" % path)
        first_ticks, second_ticks = (ticks_of(read_recording(p)[1]) for p in recordings(folder))
        if first_ticks[0] > second_ticks[0]:
            first_ticks, second_ticks = second_ticks, first_ticks
        check(first_ticks[-1] < second_ticks[0], "the recordings overlap")
        close(s, proc)


def test_a_folder_that_cannot_be_written_says_so_and_the_display_goes_on():
    with Session("record-fail") as s:
        blocker = s.path("a-file")
        open(blocker, "w").close()
        s.probe("reg-set-text", "RecordFolder", s.to_windows_path(os.path.join(blocker, "rec")))
        s.start_sim()
        proc = s.start_zorvane("/r")
        win = s.wait_window("ZORVANE", 90)
        wait_title(s, "ZORVANE - REC failed", "with a folder under a file")
        _, x, y, w, h = win[:5]
        for _ in range(3):
            before = s.screenshot("shot.png").crop_rows(x, y, w, h)
            s.wait_for(lambda: s.screenshot("shot.png").crop_rows(x, y, w, h) != before, 60,
                       "the display to go on changing")
        check(title(s) == "ZORVANE - REC failed", "the title changed to %r" % title(s))
        close(s, proc)


def test_zoomed_and_delayed_window_records_with_r_and_f9():
    with Session("record-zoom-delay", (2560, 1600)) as s:
        z, delay_ticks = 2, 7  # /d200 at 32 ms a tick
        scenario = os.path.join(SCENARIOS, "delay_step.scn")  # a still player whose tempo steps once
        before, after = s.path("before.png"), s.path("after.png")
        refrender("--scenario", scenario, "--zoom", z, "--frames", 3, "--out", before)
        refrender("--scenario", scenario, "--zoom", z, "--frames", SETTLED, "--out", after)
        width, height, panel_x, panel_w = z * 916, z * 700, z * 684, z * 232

        def panel(rgb):
            return crop(rgb, width, panel_x, panel_w, height)

        before, after_image = panel(rgb24(before)), Image(after)
        after = panel(rgb24(after))
        check(before != after, "the scenario's step does not show in the status panel")
        folder = private_folder(s)
        start = s.path("start-the-scenario")
        s.start_sim("--scenario", s.to_windows_path(scenario), "--scenario-start", s.to_windows_path(start))
        proc = s.start_zorvane("/z2", "/d200", "/r")
        win = s.wait_window("ZORVANE", 90)
        wait_title(s, "ZORVANE - REC", "recording with /r at /z2 /d200")
        files = s.wait_for(lambda: recordings(folder), 30, "a recording")
        s.wait_for(lambda: len(ticks_of(read_recording(files[0])[1])) > 2 * delay_ticks, 60, "the first ticks")
        open(start, "w").close()
        _, x, y = win[:3]
        s.wait_for(lambda: s.screenshot("live.png").diff_count(x, y, after_image, 1)[0] == 0, 60,
                   "the window to show the step")
        window = s.xdotool("search", "--name", "^ZORVANE").split()[0]

        def f9():
            s.xdotool("windowfocus", "--sync", window)
            s.xdotool("key", "--window", window, "F9")

        f9()
        wait_title(s, "ZORVANE", "after F9 stopped the recording at /z2")
        f9()
        wait_title(s, "ZORVANE - REC", "after F9 started a second one at /z2")
        s.wait_for(lambda: len(recordings(folder)) == 2, 30, "a second file")
        close(s, proc)

        for path in recordings(folder):
            header, entries = read_recording(path)
            check(header["delay"] == (200, delay_ticks), "%s: header delay %s" % (path, header["delay"]))
            check(entries[-1][0] == "end", "%s does not end cleanly" % path)
        ticks = [e for e in read_recording(files[0])[1] if e[0] == "tick"]
        changes = [i for i in range(1, len(ticks)) if ticks[i][3] != ticks[i - 1][3]]
        check(changes, "the step is not in the recording")
        step = changes[-1]  # the tick that first holds the new tempo
        shown = step + delay_ticks  # the first frame the window drew it in
        frames = s.path("frames")
        os.makedirs(frames)
        refrender("--replay", files[0], "--zoom", z, "--png", frames, "--from", "%.4f" % ((shown - 1.5) * 0.032),
                  "--to", "%.4f" % ((shown + 0.5) * 0.032))
        pngs = sorted(os.listdir(frames))
        check(pngs == ["frame-%06d.png" % (ticks[k][1] - ticks[0][1]) for k in (shown - 1, shown)],
              "replayed frames %s around tick %d" % (pngs, shown))
        late, first = (panel(rgb24(os.path.join(frames, p))) for p in pngs)
        check(late == before, "the frame %d ticks after the step shows it already" % (delay_ticks - 1))
        check(first == after, "the frame %d ticks after the step does not show it" % delay_ticks)
        # The replay's last frame is the settled window's picture.
        last = (ticks[-1][1] - ticks[0][1]) * 0.032
        end_frames = s.path("end-frames")
        os.makedirs(end_frames)
        refrender("--replay", files[0], "--zoom", z, "--png", end_frames, "--from", "%.4f" % (last - 0.016))
        check(rgb24(os.path.join(end_frames, os.listdir(end_frames)[0])) == bytes(after_image.rgb),
              "the replay's last frame at zoom 2 is not the window's picture")


if __name__ == "__main__":
    run_cases([
        test_whole_session_of_the_demo_song_with_a_unit_change_then_a_video,
        test_replay_of_a_still_scenario_equals_the_live_window,
        test_f9_stops_and_starts_recordings_of_their_own,
        test_a_folder_that_cannot_be_written_says_so_and_the_display_goes_on,
        test_zoomed_and_delayed_window_records_with_r_and_f9,
    ])
