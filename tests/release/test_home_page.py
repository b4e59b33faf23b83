"""A build with a home page (cmake -DZORVANE_HOME_PAGE=...) opens that page
from the About item, as the shell opens an address, and shows no About box.
Builds only zorvane.exe, in a folder of its own.

The prefix's browser is a script that writes the address it was given to a
file: the shell's own browser process may come and go before anyone sees it,
the file stays."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import SOURCE_DIR, Session, check, run_cases  # noqa: E402
from test_unzipped import WM_COMMAND, WORK, box_text  # noqa: E402
PAGE = "https://example.invalid/zorvane-home"


def build():
    out = os.path.join(WORK, "home-page-build")
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", out,
                    "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE_DIR, "cmake", "mingw-i686.cmake"),
                    "-DCMAKE_BUILD_TYPE=Release", "-DZORVANE_HOME_PAGE=" + PAGE],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "--target", "zorvane", "-j", os.environ.get("JOBS", "2")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(out, "zorvane.exe")


def recording_browser(s):
    """Makes the prefix's browser (the program Wine's shell hands http and
    https addresses to) a script that writes its arguments to a file, and
    returns that file's path."""
    opened = s.path("browser-opened.txt")
    script = s.path("browser.sh")
    with open(script, "w") as f:
        # Written whole, then renamed: the test never reads half a line.
        f.write('#!/bin/sh\nprintf \'%%s\\n\' "$*" > "%s.part" && mv "%s.part" "%s"\n' % (opened, opened, opened))
    os.chmod(script, 0o755)
    reg = s.wine("reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d", script, "/f")
    check(s.wait_exit(reg, 120) == 0, "reg add ends with 0")
    return opened


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def test_about_opens_the_home_page():
    exe = build()
    with Session("release-home-page") as s:
        opened = recording_browser(s)
        s.start_sim()
        s.wine(exe)
        s.wait_window("ZORVANE", 90)
        s.probe("post", "ZORVANE", WM_COMMAND, 40014, 0)
        got = s.wait_for(lambda: read(opened), 60, "the system's browser to be given " + PAGE)
        check(got == PAGE + "\n", "the browser is given the page and nothing else: %r" % got)
        check(box_text(s, "About ZORVANE") is None, "no About box instead")


if __name__ == "__main__":
    run_cases([test_about_opens_the_home_page])
