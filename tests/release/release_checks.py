"""What the release's tests share: the source and work folders (the
release scripts importable), and checks that carry on past a failure and
sum up at the end."""
import os
import sys

SOURCE = os.environ.get("ZORVANE_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
WORK = os.environ.get("ZORVANE_RELEASE_WORK", os.path.join(SOURCE, "build", "host", "release"))
sys.path.insert(0, os.path.join(SOURCE, "scripts", "release"))

failures = []


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def finish():
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)
