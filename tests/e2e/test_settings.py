"""Settings under HKCU\\Software\\Brinmoor\\ZORVANE\\Options: unit count and
position per unit count, read at start-up and written on a normal close."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run_cases  # noqa: E402

WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
ONE_UNIT_MORE = 1007


def run_once(s, args, stored, expected_geometry, while_running=None):
    """Stores `stored` (name -> int, or bytes for a raw value), runs ZORVANE
    with `args`, checks its window and closes it."""
    for name, value in stored.items():
        if isinstance(value, bytes):
            s.probe("reg-set-bytes", name, value.hex())
        else:
            s.probe("reg-set", name, value)
    proc = s.start_zorvane(*args)
    _, x, y, w, h, _, _ = s.wait_window("ZORVANE", 90)
    check((x, y, w, h) == expected_geometry,
          "%s with %s: window %s, expected %s" % (args, stored, (x, y, w, h), expected_geometry))
    if while_running:
        while_running()
    s.probe("post", "ZORVANE", WM_CLOSE, 0, 0)
    check(s.wait_exit(proc, 60) == 0, "ZORVANE did not exit with 0")


def reg(s, name):
    return s.probe("reg-get", name, check_rc=False)


def test_units_from_command_line_and_store():
    # (ZORVANE args, values stored before, window expected, values expected after)
    cases = [
        ([], {}, (16, 16, 916, 700),
         {"KeyboardUnits": "2", "DisplayPositionX2": "16", "DisplayPositionY2": "16"}),
        (["/3"], {"KeyboardUnits": 7}, (16, 16, 1258, 700),
         {"KeyboardUnits": "3", "DisplayPositionX3": "16", "DisplayPositionY3": "16"}),
        # A negative position is kept while 64 pixels of the drag strip stay on
        # the screen; one with the strip out of reach opens at the nearest
        # place that has them, and that is what is stored.
        (["/4"], {"KeyboardUnits": 0, "DisplayPositionX4": -1300, "DisplayPositionY4": 30}, (-1300, 30, 1600, 700),
         {"KeyboardUnits": "4", "DisplayPositionX4": "-1300", "DisplayPositionY4": "30"}),
        (["/4"], {"KeyboardUnits": 0, "DisplayPositionX4": 40, "DisplayPositionY4": -30}, (40, 0, 1600, 700),
         {"KeyboardUnits": "4", "DisplayPositionX4": "40", "DisplayPositionY4": "0"}),
        (["/4"], {"KeyboardUnits": 1, "DisplayPositionX1": 2500, "DisplayPositionY1": 1500}, (1856, 1062, 574, 700),
         {"KeyboardUnits": "1", "DisplayPositionX1": "1856", "DisplayPositionY1": "1062",
          "DisplayPositionX4": "40"}),
        (["/3"], {"KeyboardUnits": b"\x03\x00", "DisplayPositionX3": b"\x64\x00\x00\x00\x00\x00\x00\x00",
                  "DisplayPositionY3": b"\x50\x00\x00\x00"}, (16, 80, 1258, 700),
         {"KeyboardUnits": "3", "DisplayPositionX3": "16", "DisplayPositionY3": "80"}),
    ]
    with Session("settings-units") as s:
        s.start_sim()
        for args, stored, geometry, after in cases:
            run_once(s, args, stored, geometry)
            for name, value in after.items():
                got = reg(s, name)
                check(got == value, "after %s with %s: %s is %r, expected %r" % (args, stored, name, got, value))


def test_unit_change_saves_under_the_new_count():
    with Session("settings-unit-change") as s:
        s.start_sim()
        s.probe("reg-set", "DisplayPositionX2", 100)
        s.probe("reg-set", "DisplayPositionY2", 200)

        def one_more():
            s.probe("post", "ZORVANE", WM_COMMAND, ONE_UNIT_MORE, 0)
            s.wait_for(lambda: (s.find_window("ZORVANE") or (0,) * 5)[3] == 1258, 60, "the window to widen")

        run_once(s, [], {}, (100, 200, 916, 700), one_more)
        got = {n: reg(s, n) for n in ("KeyboardUnits", "DisplayPositionX3", "DisplayPositionY3",
                                      "DisplayPositionX2", "DisplayPositionY2")}
        check(got == {"KeyboardUnits": "3", "DisplayPositionX3": "100", "DisplayPositionY3": "200",
                      "DisplayPositionX2": "100", "DisplayPositionY2": "200"}, "stored after the change: %s" % got)


if __name__ == "__main__":
    run_cases([
        test_units_from_command_line_and_store,
        test_unit_change_saves_under_the_new_count,
    ])
