"""The player's mutex when it grants others only what waiting and releasing
need: ZORVANE still opens it and takes each snapshot under it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simlog  # noqa: E402
from harness import Session, check, run_cases  # noqa: E402

MUTEX = "KELTRA_PUBLIC_WORK_MUTEX"
SYNCHRONIZE, MUTEX_MODIFY_STATE, MUTEX_ALL_ACCESS = 0x00100000, 0x0001, 0x001F0001
ERROR_ACCESS_DENIED = 5
WM_COMMAND = 0x0111


def test_minimal_rights_mutex_is_taken_by_each_tick():
    with Session("mutex-minimal") as s:
        log = s.path("sim.log")
        s.start_sim("--log", s.to_windows_path(log), "--mutex-minimal-rights", "--watch-mutex")
        # The mutex really refuses more than waiting and releasing.
        opened = [(access, s.probe("open-mutex", MUTEX, access))
                  for access in (MUTEX_ALL_ACCESS, SYNCHRONIZE | MUTEX_MODIFY_STATE)]
        expected = [(MUTEX_ALL_ACCESS, "error %d" % ERROR_ACCESS_DENIED), (SYNCHRONIZE | MUTEX_MODIFY_STATE, "ok")]
        check(opened == expected, "opening the player's mutex gave %s, expected %s" % (opened, expected))
        check(simlog.of_kind(simlog.read(log), "MUTEX-TAKEN") == [], "the mutex was taken before ZORVANE ran")

        proc = s.start_zorvane()
        s.wait_window("ZORVANE", 90)
        # The player lets go of the mutex only for a moment after each write;
        # only a tick that waits for it can get it then.
        s.wait_for(lambda: simlog.of_kind(simlog.read(log), "MUTEX-TAKEN"), 90, "ZORVANE to take the player's mutex")
        s.probe("post", "ZORVANE", WM_COMMAND, 40011, 0)
        check(s.wait_exit(proc, 60) == 0, "ZORVANE did not end with 0")


if __name__ == "__main__":
    run_cases([test_minimal_rights_mutex_is_taken_by_each_tick])
