"""Files dropped on the window from an X drag source reach the player as
UTF-16 paths, non-ASCII names included; only the first of several goes, and
a path too long for the request is not sent at all."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
import xdnd_drop  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402

PLAY_FILE = 65537
SONGS = "/usr/share/planetblupi/music"


def play_requests(log):
    return simlog.requests(simlog.read(log), PLAY_FILE)


def sent_path(request):
    data = request["data"]
    check(data is not None and len(data) == 512, "PlayFile carried %r" % (data,))
    units = data.decode("utf-16-le")
    check("\0" in units, "no terminator in the path buffer")
    return units.split("\0", 1)[0]


def wait_plays(s, log, count):
    return s.wait_for(lambda: len(play_requests(log)) >= count and play_requests(log), 30,
                      "%d PlayFile request(s) in the player's log" % count)


def test_dropped_files_reach_the_player():
    with Session("drop") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log))
        proc = s.start_zorvane()
        _, x, y, _, _ = s.wait_window("ZORVANE", 90)[:5]

        folder = os.path.join(s.tmp, "曲 と Ünïcode")
        os.makedirs(folder)
        song = os.path.join(folder, "ソング.mid")
        shutil.copy(os.path.join(SONGS, "music001.mid"), song)
        plain = s.path("plain.mid")
        shutil.copy(os.path.join(SONGS, "music002.mid"), plain)
        # Nested folders make a path over 256 UTF-16 units.
        deep = os.path.join(s.tmp, *(["d" * 60] * 5))
        os.makedirs(deep)
        too_long = os.path.join(deep, "long.mid")
        shutil.copy(plain, too_long)
        check(len(s.to_windows_path(too_long)) > 300, "the long path is not long enough")

        # (files dropped, the path the player must get, or None for nothing sent)
        cases = [([song], song), ([too_long], None), ([plain, song, too_long], plain)]
        sent = 0
        for files, expected in cases:
            xdnd_drop.drop(s.display, x + 400, y + 300, files)
            if expected is None:
                continue
            sent += 1
            requests = wait_plays(s, log, sent)
            check(len(requests) == sent, "PlayFile requests %d, expected %d after dropping %s (the long path sent?)"
                  % (len(requests), sent, files))
            got = sent_path(requests[-1])
            check(got == s.to_windows_path(expected), "the player got %r for %r" % (got, files))
            check(requests[-1]["size"] == 512 and requests[-1]["result"] == 0, "request %s" % requests[-1])

        # The player played them: no failure logged, and the UTF-8 name it opened.
        entries = simlog.read(log)
        check(not [e for e in entries if e["kind"] == "PLAYFILE-FAILED"], "the player could not play: %s" % entries)
        played = [e["path"] for e in entries if e["kind"] == "PLAYFILE"]
        check(played == [s.to_windows_path(song), s.to_windows_path(plain)], "the player opened %s" % played)

        s.probe("post", "ZORVANE", 0x0111, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


if __name__ == "__main__":
    run_cases([test_dropped_files_reach_the_player])
