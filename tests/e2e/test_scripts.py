"""The README's scripts as a user meets them: render-video.sh given a song
instead of a recording says so once, and finds the renderer the test build
made instead of building one of its own; demo.sh /? shows ZORVANE's help and
ends with 0."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOST_DIR, SOURCE_DIR, TEMPLATE, WIN32_DIR, _copy_prefix, check, run_cases  # noqa: E402

# A standard MIDI file of one track: a note, and the track's end.
MIDI = (bytes.fromhex("4d546864000000060000000100604d54726b0000000d")
        + bytes.fromhex("00903c40" "60803c00" "00ff2f00") + bytes(64))


def test_render_video_given_a_song():
    env = dict(os.environ)
    env.pop("ZORVANE_REFRENDER", None)
    if os.path.basename(HOST_DIR) == "host":
        # The scripts' own layout: build/host beside build/render.
        env["ZORVANE_BUILD"] = os.path.dirname(HOST_DIR)
    else:
        env["ZORVANE_REFRENDER"] = os.path.join(HOST_DIR, "refrender")
    with tempfile.TemporaryDirectory() as tmp:
        song = os.path.join(tmp, "song.mid")
        with open(song, "wb") as f:
            f.write(MIDI)
        r = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "render-video.sh"), song, os.path.join(tmp, "out.mp4")],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900, env=env)
        text = r.stdout.decode(errors="replace")
        check(r.returncode == 1, "render-video.sh ended with %d: %s" % (r.returncode, text))
        check(text.count(song) == 1 and "recording" in text, "the error, not once: %r" % text)
        check("building" not in text, "a renderer was built beside the test build's: %r" % text)
        check(not os.path.exists(os.path.join(tmp, "out.mp4")), "a video was written")


def test_demo_shows_the_help_and_ends_with_0():
    """With no X display demo.sh runs on an Xvfb of its own, where nobody
    sees the help box: it prints the box's text, answers it and ends with 0.
    Only in the scripts' own layout (build/win32), whose programs the script
    builds again without changing them; a build the script would configure
    anew (a folder of another name) is not touched."""
    if os.path.basename(WIN32_DIR) != "win32":
        print("skipped: the Win32 build is not the scripts' build/win32")
        return
    build = os.path.dirname(WIN32_DIR)
    prefix = os.path.join(build, "demo", "prefix")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        # What demo.sh would make, made from the tests' template at once.
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
        _copy_prefix(TEMPLATE, prefix)
    env = dict(os.environ, ZORVANE_BUILD=build)
    for name in ("DISPLAY", "WINEPREFIX"):
        env.pop(name, None)
    r = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "demo.sh"), "/?"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, env=env)
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 0, "demo.sh /? ended with %d: %s" % (r.returncode, text))
    check("Options (- works as /, and case does not matter):" in text and "error" not in text,
          "the help's text, and no error: %r" % text)


if __name__ == "__main__":
    run_cases([test_render_video_given_a_song, test_demo_shows_the_help_and_ends_with_0])
