"""End-to-end test harness: one Xvfb display and one Wine prefix per test.

A test is a plain script:

    from harness import Session, check
    with Session("startup") as s:
        sim = s.start_sim("--log", s.path("sim.log"))
        ...

Everything a session starts is ended when it closes, and its prefix's
wineserver is killed. Waits poll a condition with a generous time-out; no
test sleeps for a fixed time to let something happen.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SOURCE_DIR = os.environ.get("ZORVANE_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
WIN32_DIR = os.environ.get("ZORVANE_WIN32_DIR", os.path.join(SOURCE_DIR, "build", "win32"))
HOST_DIR = os.environ.get("ZORVANE_HOST_DIR", os.path.join(SOURCE_DIR, "build", "host"))
TEMPLATE = os.environ.get("ZORVANE_E2E_TEMPLATE", os.path.join(HOST_DIR, "e2e-prefix"))
WORK_ROOT = os.environ.get("ZORVANE_E2E_WORK", os.path.join(HOST_DIR, "e2e-work"))

SCREEN_W, SCREEN_H = 1920, 1080  # the default screen; a session may ask for a larger one


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wine_env(prefix, display):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEARCH": "win32",
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "DISPLAY": display,
        "LANG": env.get("LANG", "C.UTF-8") or "C.UTF-8",
    })
    return env


def boot_template(prefix):
    """Boots a fresh 32-bit prefix at `prefix` (used once per test run)."""
    if os.path.exists(prefix):
        shutil.rmtree(prefix)
    os.makedirs(os.path.dirname(prefix) or ".", exist_ok=True)
    env = wine_env(prefix, "")
    env.pop("DISPLAY", None)
    subprocess.run(["wine", "wineboot", "-i"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    # Wine's dialog font has no Japanese glyphs; let message boxes fall back
    # to the CJK font so screenshots show the real text.
    reg = os.path.join(os.path.dirname(prefix), "e2e-fonts.reg")
    with open(reg, "w") as f:
        f.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
                '"MS UI Gothic"="Noto Sans CJK JP"\n')
    subprocess.run(["wine", "regedit", "/S", Session.to_windows_path(reg)], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    # Menus are drawn in Tahoma; link it to the CJK font for the Japanese items.
    subprocess.run(["wine", "reg", "add", r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink",
                    "/v", "Tahoma", "/t", "REG_MULTI_SZ", "/d", "NotoSansCJK-Regular.ttc,Noto Sans CJK JP", "/f"],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=300)
    # A marker so sessions can tell a finished template from a half-made one.
    with open(os.path.join(prefix, "zorvane-template-ready"), "w") as f:
        f.write("ok\n")


def _copy_prefix(template, dest):
    # Hard links for the big, never-written files; real copies of what Wine
    # rewrites (the registry files), so the template is never changed.
    subprocess.run(["cp", "-al", template, dest], check=True)
    for name in os.listdir(dest):
        if name.endswith(".reg"):
            p = os.path.join(dest, name)
            data = open(p, "rb").read()
            os.unlink(p)
            with open(p, "wb") as f:
                f.write(data)


def read_png(path):
    """Reads an 8-bit RGB or RGBA PNG (as written by ImageMagick or our tools)
    into (width, height, bytes of RGB rows)."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path)
    pos = 8
    width = height = None
    colour_type = bit_depth = None
    idat = b""
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if ctype == b"IHDR":
            width, height, bit_depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            break
    check(bit_depth == 8 and colour_type in (2, 6), "unsupported PNG format in %s" % path)
    bpp = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray(width * height * 3)
    prev = bytearray(stride)
    p = 0
    for y in range(height):
        ftype = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif ftype == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        if bpp == 3:
            out[y * width * 3:(y + 1) * width * 3] = line
        else:
            row = out[y * width * 3:(y + 1) * width * 3]
            row[0::3] = line[0::4]
            row[1::3] = line[1::4]
            row[2::3] = line[2::4]
            out[y * width * 3:(y + 1) * width * 3] = row
        prev = line
    return width, height, bytes(out)


class Image:
    """An RGB picture: a screenshot or a reference rendering."""

    def __init__(self, path):
        self.path = path
        self.width, self.height, self.rgb = read_png(path)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop_rows(self, x, y, w, h):
        rows = []
        for yy in range(y, y + h):
            i = (yy * self.width + x) * 3
            rows.append(self.rgb[i:i + w * 3])
        return rows

    def region_equals(self, x, y, other, ox=0, oy=0, w=None, h=None):
        w = other.width if w is None else w
        h = other.height if h is None else h
        return self.crop_rows(x, y, w, h) == other.crop_rows(ox, oy, w, h)

    def diff_count(self, x, y, other, limit=20):
        """Differing pixels of other placed at (x, y): (count, first few)."""
        count, first = 0, []
        for yy in range(other.height):
            a = self.rgb[((y + yy) * self.width + x) * 3:((y + yy) * self.width + x + other.width) * 3]
            b = other.rgb[yy * other.width * 3:(yy + 1) * other.width * 3]
            if a == b:
                continue
            for xx in range(other.width):
                if a[xx * 3:xx * 3 + 3] != b[xx * 3:xx * 3 + 3]:
                    count += 1
                    if len(first) < limit:
                        first.append((xx, yy, tuple(a[xx * 3:xx * 3 + 3]), tuple(b[xx * 3:xx * 3 + 3])))
        return count, first


class Session:
    def __init__(self, name, screen=(SCREEN_W, SCREEN_H)):
        self.name = name
        self.screen = screen
        self.procs = []
        self.xvfb = None
        self.display = None
        os.makedirs(WORK_ROOT, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix=name + "-", dir=WORK_ROOT)
        self.tmp = os.path.join(self.root, "files")
        os.makedirs(self.tmp)
        self.prefix = os.path.join(self.root, "prefix")
        self._shots = 0

    # --- set-up and tear-down -------------------------------------------
    def __enter__(self):
        check(os.path.exists(os.path.join(TEMPLATE, "zorvane-template-ready")),
              "no booted Wine prefix at %s (run the e2e fixture first)" % TEMPLATE)
        _copy_prefix(TEMPLATE, self.prefix)
        self._start_xvfb()
        self.env = wine_env(self.prefix, self.display)
        return self

    def __exit__(self, etype, value, tb):
        self.close()
        if etype is None and not os.environ.get("ZORVANE_E2E_KEEP"):
            shutil.rmtree(self.root, ignore_errors=True)
        elif etype is not None:
            print("session files kept in", self.root, file=sys.stderr)
        return False

    def _start_xvfb(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        check(number.strip(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    p.kill()
                except OSError:
                    pass
        if getattr(self, "env", None):
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        self.procs = []

    # --- paths ------------------------------------------------------------
    def path(self, name):
        return os.path.join(self.tmp, name)

    @staticmethod
    def to_windows_path(path):
        # Wine maps the Unix root to drive Z:.
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    # --- programs ---------------------------------------------------------
    def wine(self, exe, *args, stdout=None):
        out = open(stdout, "wb") if stdout else subprocess.DEVNULL
        p = subprocess.Popen(["wine", exe] + [str(a) for a in args], env=self.env,
                             stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def start_sim(self, *switches, ready=True, exe=None):
        """Starts the simulated player (the build's, or `exe`); waits until it
        is ready unless told not to."""
        ready_file = self.path("sim-ready-%d" % len(self.procs))
        args = list(switches)
        if ready:
            args += ["--ready-file", self.to_windows_path(ready_file)]
        p = self.wine(exe or os.path.join(WIN32_DIR, "keltra-sim.exe"), *args)
        if ready:
            self.wait_for(lambda: os.path.exists(ready_file) or p.poll() is not None, 60,
                          "the simulated player to get ready")
            check(p.poll() is None, "the simulated player ended at start (exit %s)" % p.poll())
        return p

    def start_zorvane(self, *args):
        return self.wine(os.path.join(WIN32_DIR, "zorvane.exe"), *args)

    def probe(self, *args, check_rc=True):
        """Runs zprobe in the prefix; returns its output (stripped), or None
        when it reports "not found" (exit 1) and check_rc is False."""
        r = subprocess.run(["wine", os.path.join(WIN32_DIR, "zprobe.exe")] + [str(a) for a in args],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=120)
        text = r.stdout.decode("utf-8", "replace").replace("\r\n", "\n").strip()
        if r.returncode != 0:
            if check_rc:
                raise TestFailure("zprobe %s failed (exit %d): %s" % (" ".join(map(str, args)), r.returncode, text))
            return None
        return text

    def find_window(self, cls):
        """(hwnd, x, y, w, h, pid, visible) of a top-level window of the class, or None."""
        out = self.probe("find", cls, check_rc=False)
        if not out:
            return None
        f = [int(v) for v in out.split()]
        return tuple(f)

    def wait_window(self, cls, timeout=60):
        found = []

        def look():
            w = self.find_window(cls)
            if w and w[6]:
                found.append(w)
                return True
            return False

        self.wait_for(look, timeout, "a visible window of class %s" % cls)
        return found[-1]

    def wait_exit(self, proc, timeout=60):
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("process did not end within %d s" % timeout)

    # --- X side -----------------------------------------------------------
    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                              stdout=subprocess.PIPE, timeout=60).stdout.decode().strip()

    def screenshot(self, name=None):
        self._shots += 1
        path = self.path(name or "shot-%03d.png" % self._shots)
        subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "-define", "png:compression-filter=0",
                        "-define", "png:compression-level=1",
                        "png24:" + path], env=self.env, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Image(path)

    def grab(self, x, y, w, h, name="grab.png"):
        """A screenshot of one screen rectangle, with the times (time.time())
        just before the capture began and just after it ended."""
        path = self.path(name)
        begun = time.time()
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                        "+repage", "-depth", "8", "-define", "png:compression-filter=0",
                        "-define", "png:compression-level=1", "png24:" + path], env=self.env, check=True,
                       timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Image(path), begun, time.time()

    def pixel(self, x, y):
        return self.screenshot().pixel(x, y)

    # --- waiting ----------------------------------------------------------
    def wait_for(self, condition, timeout=30, what="the condition"):
        deadline = time.time() + timeout
        delay = 0.05
        while True:
            value = condition()
            if value:
                return value
            if time.time() > deadline:
                raise TestFailure("timed out after %d s waiting for %s" % (timeout, what))
            time.sleep(delay)
            delay = min(delay * 1.5, 0.5)


def run_cases(cases):
    """Runs named test functions in order; prints a result line per case and
    a closing 'N passed, N failed' line; exits non-zero if any failed."""
    passed = failed = 0
    for fn in cases:
        start = time.time()
        try:
            fn()
            passed += 1
            print("PASS %s (%.1f s)" % (fn.__name__, time.time() - start), flush=True)
        except Exception as e:  # report every case, then fail the file
            failed += 1
            print("FAIL %s: %s: %s" % (fn.__name__, type(e).__name__, e), flush=True)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "boot":
        boot_template(os.path.abspath(sys.argv[2]))
    else:
        print("usage: harness.py boot PREFIX", file=sys.stderr)
        sys.exit(64)
