"""A build with a home page (cmake -DZORVANE_HOME_PAGE=...) opens that page
from the About item, as the shell opens an address, and shows no About box.
Builds only zorvane.exe, in a folder of its own."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import SOURCE_DIR, Session, check, run_cases  # noqa: E402
from test_unzipped import WM_COMMAND, WORK, box_text, wine_processes  # noqa: E402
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


def test_about_opens_the_home_page():
    exe = build()
    with Session("release-home-page") as s:
        s.start_sim()
        s.wine(exe)
        s.wait_window("ZORVANE", 90)
        s.probe("post", "ZORVANE", WM_COMMAND, 40014, 0)
        opened = s.wait_for(lambda: [c for c in wine_processes(s) if PAGE in c], 60, "the shell to open " + PAGE)
        check(any("explorer" in c.lower() for c in opened), "the page goes to the system's browser: %s" % opened)
        check(box_text(s, "About ZORVANE") is None, "no About box instead")


if __name__ == "__main__":
    run_cases([test_about_opens_the_home_page])
