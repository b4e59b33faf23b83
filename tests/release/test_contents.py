"""The release zip holds exactly its seven files; every program imports its
own list of DLLs that come with Windows, no more and no fewer, has no link
time stamp and carries the application manifest and the release's version;
README.txt is the README's user guide; the notices name what the link maps
show."""
import os
import re
import zipfile

from release_checks import SOURCE, WORK, check, finish  # puts scripts/release on the path
import readme_txt
from pe import PeFile

EXPECTED = ["zorvane.exe", "refrender.exe", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt",
            "try-it/keltra-sim.exe", "try-it/try-it.cmd", "themes/example.txt"]
# Each program's whole import list (import and delay-load tables), all of
# them DLLs shipped with every Windows from 7 on (msvcrt.dll as a system
# component). A program that needs another DLL, or one fewer, says so here.
IMPORTS = {
    "zorvane.exe": {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll",
                    "user32.dll", "winmm.dll"},
    "refrender.exe": {"kernel32.dll", "msvcrt.dll"},
    "try-it/keltra-sim.exe": {"advapi32.dll", "kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "winmm.dll"},
}
SUPPORTED_OS = ["35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"]
RT_MANIFEST, RT_VERSION = 24, 16


def project_version():
    text = open(os.path.join(SOURCE, "CMakeLists.txt")).read()
    return re.search(r"project\(zorvane VERSION ([0-9.]+)", text).group(1)


def main():
    zip_path = open(os.path.join(WORK, "zip")).read().strip()
    clone = os.path.join(os.path.dirname(os.path.dirname(zip_path)), "zorvane")
    version = project_version()
    check(os.path.basename(zip_path) == "zorvane-%s-win32.zip" % version, "the zip is named for version %s" % version)
    sums = open(os.path.join(os.path.dirname(zip_path), "SHA256SUMS")).read()
    check(re.fullmatch(r"[0-9a-f]{64}  %s\n" % re.escape(os.path.basename(zip_path)), sums) is not None,
          "SHA256SUMS has one line in sha256sum's form")
    z = zipfile.ZipFile(zip_path)
    check(z.namelist() == EXPECTED, "the zip holds exactly %s (holds %s)" % (EXPECTED, z.namelist()))
    tmp = os.path.join(WORK, "contents")
    os.makedirs(tmp, exist_ok=True)

    for name in ("zorvane.exe", "refrender.exe", "try-it/keltra-sim.exe"):
        path = os.path.join(tmp, os.path.basename(name))
        with open(path, "wb") as f:
            f.write(z.read(name))
        pe = PeFile(path)
        dlls = [d.lower() for d in pe.imported_dlls()]
        check(sorted(dlls) == sorted(IMPORTS[name]), "%s imports exactly %s: %s" % (name, sorted(IMPORTS[name]), dlls))
        check(pe.timestamp == 0 and pe.debug_entries() == 0, "%s has no link time stamp or debug directory" % name)
        res = pe.resources()
        manifest = res.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
        check(all(i in manifest for i in SUPPORTED_OS), "%s's manifest names Windows 7, 8, 8.1 and 10/11" % name)
        check('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in manifest,
              "%s's manifest asks for common controls 6" % name)
        check('level="asInvoker"' in manifest and "dpiAware" not in manifest,
              "%s's manifest runs as invoker and declares no DPI awareness" % name)
        if name != "try-it/keltra-sim.exe":  # the player keeps its own version
            vs = res.get((RT_VERSION, 1), b"")
            check(version.encode("utf-16-le") in vs, "%s's version resource says %s" % (name, version))

    readme = z.read("README.txt")
    expected = readme_txt.encode(readme_txt.convert(open(os.path.join(clone, "README.md"), encoding="utf-8").read()))
    check(readme == expected, "README.txt is made from the README of the commit")
    for name in ("README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "try-it/try-it.cmd", "themes/example.txt"):
        data = z.read(name)
        check(b"\n" in data and data.count(b"\n") == data.count(b"\r\n"), "%s has CRLF line ends" % name)
    notices = z.read("THIRD-PARTY-NOTICES.txt").decode("utf-8-sig")
    for pkg, what in (("libz-mingw-w64-dev", "zlib"), ("gcc-mingw-w64-i686-win32", "libgcc"),
                      ("g++-mingw-w64-i686-win32", "libstdc++"), ("mingw-w64-i686-dev", "the mingw-w64 runtime")):
        check(re.search(r"^- %s .*\.a" % re.escape(pkg), notices, re.M) is not None, "the notices list %s (%s)" % (pkg, what))
    check("GCC RUNTIME LIBRARY EXCEPTION" in notices and "GNU GENERAL PUBLIC LICENSE" in notices,
          "the notices hold the GCC runtime library exception and the GPL it refers to")
    check("libpng" not in notices.split("=" * 78)[0], "libpng is not linked into the Windows programs")
    finish()


if __name__ == "__main__":
    main()
