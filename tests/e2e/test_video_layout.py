"""refrender's two layouts for where a video goes, on the host with Debian's
ffmpeg. --rows used, on a recording whose rows are known: the rows that
sound in the range, in order, with their labels, each the very pixels of
its row in the plain replay, the status panel the window's; the kept rows
when some sound only inside --from/--to; a range where nothing sounds is
refused with nothing written; the smaller picture takes a larger zoom.
--scale fit: frames of the exact size, the picture the sharp scale of the
zoom-1 picture (enlarged by a whole zoom, averaged by area) on the idle
grey, flat areas their exact colour; without --size it is refused."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, run_cases  # noqa: E402
from test_record import REFRENDER, refrender  # noqa: E402

WORK = tempfile.mkdtemp(prefix="video-layout-", dir=os.environ.get("ZORVANE_E2E_WORK"))
IDLE_GREY = bytes([0x30, 0x30, 0x30])
FRAMES = 200  # 6.4 s at 32 ms a frame: long enough for parts

# Four units, every row in use and resting, but these, which sound (row
# places from 0): 2 and 5 throughout, 33 until 0.48 s, 20 from 1 s, 40
# between 2 and 2.5 s, and 50 only keys on (at 1.5 s) without a key lit when
# the display looks. From 3.2 s nothing sounds.
SCENARIO = """
header StatusFlags 1
header Tempo 120
kind 0-63 1
chno 0-63 0
kind 2 1
chno 2 3
kind 5 2
chno 5 1
kind 20 3
chno 20 2
kind 33 1
chno 33 12
kind 40 2
chno 40 7
chno 50 9
rec 0-63 ChannelFlags 1
rec 0-63 Note 96
rec 2 Note 40
rec 5 Note 52
rec 33 Note 60
at 480
rec 33 Note 96
at 1000
rec 20 Note 30
at 1500
rec 50 KeyOnCount 1
at 2000
rec 40 Note 45
at 2500
rec 40 Note 96
at 3200
rec 0-63 Note 96
"""
LABELS = {2: "FM 3", 5: "SSG 1", 20: "PCM 2", 33: "FM 12", 40: "SSG 7", 50: "FM 9"}


def path(name):
    return os.path.join(WORK, name)


def recording():
    rec = path("rows.zrec")
    if not os.path.exists(rec):
        with open(path("rows.scn"), "w") as f:
            f.write(SCENARIO)
        refrender("--scenario", path("rows.scn"), "--units", 4, "--frames", FRAMES, "--record", rec)
    return rec


def run(*args):
    r = subprocess.run([REFRENDER] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def info(*args):
    rc, text, errors = run("--replay", recording(), "--info", *args)
    check(rc == 0, "--info %s: exit %d: %s" % (args, rc, errors))
    lines = text.splitlines()
    facts = dict(l.split(" ", 1) for l in lines if " " in l and not l.startswith("row "))
    return facts, [l.split(" ", 2)[1:] for l in lines if l.startswith("row ")]


def rgb(name):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout


def pngs(folder, *args):
    os.makedirs(folder, exist_ok=True)
    refrender("--replay", recording(), "--png", folder, *args)
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder))]


def first_frame(video):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-"], stdout=subprocess.PIPE, check=True, timeout=600).stdout


def area(picture, width, x, y, w, h):
    return b"".join(picture[((y + j) * width + x) * 3:((y + j) * width + x + w) * 3] for j in range(h))


def row_area(picture, width, place):
    """A row's area and its meter column at its place."""
    u, k = divmod(place, 16)
    return area(picture, width, 342 * u + 9, 19 + 35 * k, 327, 35) + area(picture, width, 342 * u + 14 + 20 * k,
                                                                          593, 19, 90)


def test_the_rows_that_sound_in_order_with_their_labels():
    cases = [((), [2, 5, 20, 33, 40, 50]),
             (("--from", 0.6, "--to", 1.9), [2, 5, 20, 50]),
             (("--from", 2.0, "--to", 2.4), [2, 5, 20, 40]),
             (("--from", 2.6, "--to", 3.1), [2, 5, 20]),
             (("--to", 0.4), [2, 5, 33])]
    for args, rows in cases:
        facts, listed = info("--rows", "used", *args)
        check([int(place) - 1 for place, _ in listed] == rows, "%s: rows %s" % (args, listed))
        check(all(label == LABELS[int(place) - 1] for place, label in listed), "%s: labels %s" % (args, listed))
        check(facts["rows_kept"] == str(len(rows)) and facts["rows_units"] == "1", "%s: %s" % (args, facts))
        check(facts["width"] == "574" and facts["height"] == "700", "%s: size %s x %s" % (args, facts["width"],
                                                                                         facts["height"]))
        check(facts["units"] == "4", "the recording's own units: %s" % facts["units"])
    plain, _ = info()
    check(plain["width"] == "1600" and "rows_kept" not in plain, "without --rows: %s" % plain)


def test_each_kept_row_is_its_row_of_the_plain_replay_pixel_for_pixel():
    # Around the changes: 33 stops, 50 keys on, 40 sounds and stops.
    for start, end in [(0.4, 0.6), (1.45, 1.6), (1.95, 2.1), (2.45, 2.6)]:
        plain = pngs(path("plain-%s" % start), "--from", start, "--to", end)
        packed = pngs(path("packed-%s" % start), "--from", start, "--to", end, "--rows", "used")
        _, listed = info("--rows", "used", "--from", start, "--to", end)
        rows = [int(place) - 1 for place, _ in listed]
        check(len(plain) == len(packed) >= 4, "frames: %d plain, %d packed" % (len(plain), len(packed)))
        check([os.path.basename(p) for p in plain] == [os.path.basename(p) for p in packed], "frame names differ")
        for a, b in zip(plain, packed):
            whole, few = rgb(a), rgb(b)
            check(len(few) == 574 * 700 * 3, "%s: %d bytes" % (b, len(few)))
            for place, row in enumerate(rows):
                check(row_area(few, 574, place) == row_area(whole, 1600, row),
                      "%s: row %d at place %d is not the plain replay's" % (os.path.basename(b), row, place))
            check(area(few, 574, 342, 0, 232, 700) == area(whole, 1600, 4 * 342, 0, 232, 700),
                  "%s: the status panel is not the window's" % os.path.basename(b))
    # A list of places draws those rows, whether they sound or not.
    facts, listed = info("--rows", "1,3-4,64")
    check([p for p, _ in listed] == ["1", "3", "4", "64"] and facts["rows"] == "1,3-4,64", "listed: %s" % listed)


def test_a_range_where_no_row_sounds_is_refused_with_nothing_written():
    video = path("silent.mp4")
    folder = path("silent-png")
    os.makedirs(folder, exist_ok=True)
    for args in (["--video", video], ["--png", folder], ["--info"], ["--raw"]):
        rc, text, errors = run("--replay", recording(), "--from", 3.3, "--to", 3.8, "--rows", "used", *args)
        check(rc == 2 and "no row sounds in the range asked for" in errors and text == "",
              "%s: exit %d: %r %r" % (args[0], rc, text[:80], errors))
    check(not os.path.exists(video) and not os.listdir(folder), "something was written")
    check(not [n for n in os.listdir(WORK) if n.startswith(".")], "work files left")


def kept(start, end):
    """--rows as the frame sources get it for a video of start to end."""
    return info("--rows", "used", "--from", start, "--to", end)[0]["rows"]


def test_the_smaller_picture_takes_a_larger_zoom_and_is_the_packed_replay():
    for args, zoom in [([], 2), (["--rows", "used"], 3)]:
        out = path("zoom-%d.mp4" % zoom)
        rc, text, errors = run("--replay", recording(), "--video", out, "--size", "3840x2160", "--from", 2.1,
                               "--to", 2.2, *args)
        check(rc == 0 and "(zoom %d)" % zoom in errors, "%s: exit %d: %s" % (args, rc, errors))
        frame = first_frame(out)
        check(len(frame) == 3840 * 2160 * 3, "%s: a frame of %d bytes" % (args, len(frame)))
        w = (1600 if not args else 574) * zoom
        rows = ["--rows", kept(2.1, 2.2)] if args else []
        picture = rgb(pngs(path("zoomed-%d" % zoom), "--zoom", zoom, "--from", 2.1, "--to", 2.13, *rows)[0])
        left, top = (3840 - w) // 2, (2160 - 700 * zoom) // 2
        check(area(frame, 3840, left, top, w, 700 * zoom) == picture, "%s: not the replay's picture" % args)
    # The rows kept are worked out once, for the whole range: the last part,
    # where nothing sounds, shows them too.
    out = path("parts.mp4")
    rc, text, errors = run("--replay", recording(), "--video", out, "--rows", "used", "--size", "1920x1080")
    check(rc == 0 and " parts\n" in errors, "exit %d: %s" % (rc, errors))
    last = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-vf", "select=eq(n\\,%d)" % (FRAMES - 1), "-vsync", "0",
                           "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE,
                          check=True, timeout=600).stdout
    end = FRAMES * 0.032
    picture = rgb(pngs(path("late"), "--from", end - 0.04, "--rows", kept(0, end))[0])
    check(area(last, 1920, (1920 - 574) // 2, (1080 - 700) // 2, 574, 700) == picture,
          "the last part does not show the whole range's rows")


def mean_of_enlarged(picture, width, height, fw, fh, x, y):
    """Output pixel (x, y) of width x height scaled to fw x fh: enlarged by a
    whole zoom, then the mean of what lies under it; and whether all that
    lies under it is one colour."""
    zoom = 1
    while zoom * width < fw or zoom * height < fh:
        zoom += 1
    sx, sy = zoom * width / fw, zoom * height / fh
    x0, x1, y0, y1 = x * sx, (x + 1) * sx, y * sy, (y + 1) * sy
    total = [0.0, 0.0, 0.0]
    seen = set()
    by = int(y0)
    while by < y1:
        cy = min(y1, by + 1) - max(y0, by)
        bx = int(x0)
        while bx < x1:
            cx = min(x1, bx + 1) - max(x0, bx)
            at = ((by // zoom) * width + bx // zoom) * 3
            if cx > 0 and cy > 0:
                seen.add(picture[at:at + 3])
            for c in range(3):
                total[c] += cx * cy * picture[at + c]
            bx += 1
        by += 1
    return [t / (sx * sy) for t in total], len(seen) == 1


def test_fit_fills_the_frame_sharp_on_the_idle_grey():
    rec = recording()
    for size, rows, fitted in [("1920x1080", [], (1920, 840)), ("1920x1080", ["--rows", kept(2.1, 2.3)], (886, 1080))]:
        fw, fh = map(int, size.split("x"))
        out = path("fit-%d.mp4" % len(rows))
        rc, text, errors = run("--replay", rec, "--video", out, "--size", size, "--scale", "fit", "--from", 2.1,
                               "--to", 2.3, *rows)
        pw, ph = fitted
        check(rc == 0 and "%d x %d)" % (pw, ph) in errors, "%s: exit %d: %s" % (rows, rc, errors))
        frame = first_frame(out)
        check(len(frame) == fw * fh * 3, "%s: a frame of %d bytes, not %d x %d" % (rows, len(frame), fw, fh))
        left, top = (fw - pw) // 2, (fh - ph) // 2
        inside = area(frame, fw, left, top, pw, ph)
        scaled = rgb(pngs(path("fit-png-%d" % len(rows)), "--from", 2.1, "--to", 2.13, "--scale-to",
                          "%dx%d" % (pw, ph), *rows)[0])
        check(inside == scaled, "%s: the video's picture is not --png --scale-to's" % rows)
        row = fw * 3
        border = [frame[y * row:(y + 1) * row] for y in list(range(top)) + list(range(top + ph, fh))]
        border += [frame[y * row:y * row + left * 3] + frame[y * row + (left + pw) * 3:(y + 1) * row]
                   for y in range(top, top + ph)]
        check(all(b == IDLE_GREY * (len(b) // 3) for b in border), "%s: the border is not all idle grey" % rows)
        # The scaled picture against the zoom-1 picture, in a patch across
        # rows, keys and digits: enlarged and averaged, a level off at most;
        # where all under a pixel is one colour, that colour exactly.
        plain = rgb(pngs(path("fit-plain-%d" % len(rows)), "--from", 2.1, "--to", 2.13, *rows)[0])
        width = 1600 if not rows else 574
        worst, flat = 0, 0
        for y in range(30, 130, 3):
            for x in range(10, 300):
                want, one = mean_of_enlarged(plain, width, 700, pw, ph, x, y)
                got = scaled[(y * pw + x) * 3:(y * pw + x) * 3 + 3]
                worst = max(worst, max(abs(g - w) for g, w in zip(got, want)))
                if one:
                    flat += 1
                    check(list(got) == [round(w) for w in want], "%s: a flat pixel at %d,%d is %s, not %s" % (
                        rows, x, y, list(got), want))
        check(worst <= 1.0 + 1e-9, "%s: %.2f levels off the enlarged, averaged picture" % (rows, worst))
        check(flat > 1000, "%s: only %d flat pixels looked at" % (rows, flat))
    for args, message in [(["--scale", "fit"], "--scale fit needs --size"),
                          (["--scale", "fit", "--zoom", "2"], "--scale fit needs --size"),
                          (["--scale", "2", "--size", "1920x1080"], "--scale needs fit"),
                          (["--rows", "0"], "--rows takes used")]:
        rc, text, errors = run("--replay", rec, "--video", path("refused.mp4"), *args)
        check(rc == 2 and message in errors, "%s: exit %d: %s" % (args, rc, errors))
        check(not os.path.exists(path("refused.mp4")), "%s wrote a video" % args)
    rc, text, errors = run("--replay", rec, "--png", WORK, "--scale-to", "573x700")
    check(rc == 2 and "smaller than the 1600 x 700 picture" in errors, "--scale-to too small: %d %s" % (rc, errors))


if __name__ == "__main__":
    try:
        run_cases([test_the_rows_that_sound_in_order_with_their_labels,
                   test_each_kept_row_is_its_row_of_the_plain_replay_pixel_for_pixel,
                   test_a_range_where_no_row_sounds_is_refused_with_nothing_written,
                   test_the_smaller_picture_takes_a_larger_zoom_and_is_the_packed_replay,
                   test_fit_fills_the_frame_sharp_on_the_idle_grey])
    finally:
        if not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(WORK, ignore_errors=True)
