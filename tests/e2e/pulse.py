"""A PulseAudio server of a test's own: a null sink as the default sink and
its monitor as the default source, so that what Wine plays comes back as
the default capture device.

    with Session("x") as s, PulseServer(s.path("pulse")) as pulse:
        s.env.update(pulse.env)
        ...

The server is ended when the block ends, whatever happened.
"""
import os
import shutil
import subprocess
import time

from harness import check


class PulseServer:
    def __init__(self, folder, rate=48000, channels=2):
        self.folder = os.path.abspath(folder)
        self.rate = rate
        self.channels = channels
        self.env = {}

    def __enter__(self):
        check(shutil.which("pulseaudio"), "pulseaudio is not installed")
        os.makedirs(self.folder, exist_ok=True)
        os.chmod(self.folder, 0o700)
        # Its own runtime folder and home: no other server or cookie is found.
        self.env = {
            "XDG_RUNTIME_DIR": self.folder,
            "PULSE_RUNTIME_PATH": os.path.join(self.folder, "pulse"),
            "PULSE_SERVER": "unix:" + os.path.join(self.folder, "pulse", "native"),
            "PULSE_COOKIE": os.path.join(self.folder, "cookie"),
        }
        self._base = dict(os.environ)
        self._base.update(self.env)
        self._base["HOME"] = self.folder
        self.log = os.path.join(self.folder, "pulse.log")
        subprocess.run(
            ["pulseaudio", "--daemonize=yes", "-n", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=yes", "--log-target=file:" + self.log, "--log-level=" + os.environ.get("ZORVANE_PULSE_LOG_LEVEL", "warning"),
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=zsink rate=%d channels=%d" % (self.rate, self.channels)],
            env=self._base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        deadline = time.time() + 30
        while time.time() < deadline and self.pactl("info", check_rc=False) is None:
            time.sleep(0.1)
        check(self.pactl("info", check_rc=False) is not None, "the PulseAudio server did not start (see %s)" % self.log)
        self.pactl("set-default-sink", "zsink")
        self.pactl("set-default-source", "zsink.monitor")
        return self

    def pactl(self, *args, check_rc=True):
        """pactl's output, or None when it failed (and check_rc is false)."""
        p = subprocess.run(["pactl"] + list(args), env=self._base, capture_output=True, timeout=30)
        if p.returncode != 0:
            check(not check_rc, "pactl %s failed: %s" % (" ".join(args), p.stderr.decode(errors="replace")))
            return None
        return p.stdout.decode(errors="replace")

    def sink_module(self):
        """The index of the module that made the null sink."""
        for line in self.pactl("list", "short", "modules").splitlines():
            parts = line.split("\t")
            if len(parts) > 2 and parts[1] == "module-null-sink" and "sink_name=zsink" in parts[2]:
                return parts[0]
        return None

    def unload_sink(self):
        """The sink goes away, as headphones that are pulled out."""
        module = self.sink_module()
        check(module is not None, "no null sink to unload")
        self.pactl("unload-module", module)

    def load_sink(self, name="zsink2"):
        """A new sink (and source) becomes the default, as a device plugged in."""
        self.pactl("load-module", "module-null-sink", "sink_name=%s" % name, "rate=%d" % self.rate,
                   "channels=%d" % self.channels)
        self.pactl("set-default-sink", name)
        self.pactl("set-default-source", name + ".monitor")

    def record(self, path, device="zsink.monitor"):
        """Starts parec writing the monitor to `path` as WAV; returns the process."""
        return subprocess.Popen(
            ["parec", "--device=" + device, "--file-format=wav", "--rate=%d" % self.rate,
             "--channels=%d" % self.channels, "--format=s16le", path],
            env=self._base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __exit__(self, etype, value, tb):
        subprocess.run(["pulseaudio", "--kill"], env=self._base, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        pid_file = os.path.join(self.folder, "pulse", "pid")
        deadline = time.time() + 10
        while os.path.exists(pid_file) and time.time() < deadline:
            time.sleep(0.1)
        return False
