"""Puts the release zip together from a release build: checks the programs
(no link time stamps, no debug directory, no build paths, only system DLLs),
writes README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, and zips
everything in a fixed order with fixed times and modes.

usage: assemble.py BUILD_DIR SOURCE_DIR VERSION EPOCH OUT_DIR"""
import hashlib
import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import notices  # noqa: E402
import readme_txt  # noqa: E402
from pe import PeFile  # noqa: E402

# DLLs every Windows from 7 on installs itself.
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll", "winmm.dll"}
PROGRAMS = [("zorvane.exe", "zorvane.exe"), ("refrender.exe", "refrender.exe"),
            ("try-it/keltra-sim.exe", "keltra-sim.exe")]


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def text_file(text):
    """UTF-8 with a byte-order mark when it is not plain ASCII: Notepad then
    reads it right on every Windows."""
    data = crlf(text).encode("utf-8")
    return data if data.isascii() else b"\xef\xbb\xbf" + data


def check_program(name, data, path, forbidden):
    pe = PeFile(path)
    problems = []
    if pe.timestamp != 0:
        problems.append("a link time stamp (%d)" % pe.timestamp)
    if pe.debug_entries():
        problems.append("a debug directory")
    dlls = sorted({d.lower() for d in pe.imported_dlls()} - SYSTEM_DLLS)
    if dlls:
        problems.append("imports from %s" % ", ".join(dlls))
    for f in forbidden:
        if f.encode() in data or f.encode("utf-16-le") in data:
            problems.append("the build path %s" % f)
    if problems:
        raise SystemExit("%s has %s" % (name, "; ".join(problems)))


def entries(build, source, version):
    """(name in the zip, bytes), in the zip's order."""
    forbidden = sorted({os.path.realpath(build), os.path.realpath(source), os.path.abspath(build),
                        os.path.abspath(source)})
    programs = {}
    for arc, built in PROGRAMS:
        path = os.path.join(build, built)
        data = open(path, "rb").read()
        check_program(arc, data, path, forbidden)
        programs[arc] = data
    readme = readme_txt.convert(open(os.path.join(source, "README.md"), encoding="utf-8").read())
    licence = open(os.path.join(source, "LICENSE"), encoding="utf-8").read()
    maps = {arc.replace("/", "\\"): os.path.join(build, built[:-4] + ".map") for arc, built in PROGRAMS}
    cmd = open(os.path.join(source, "scripts", "release", "try-it.cmd"), encoding="ascii").read()
    theme = open(os.path.join(source, "assets", "themes", "example.txt"), encoding="ascii").read()
    return [("zorvane.exe", programs["zorvane.exe"]),
            ("refrender.exe", programs["refrender.exe"]),
            ("README.txt", readme_txt.encode(readme)),
            ("LICENSE.txt", text_file(licence)),
            ("THIRD-PARTY-NOTICES.txt", text_file(notices.build_notices(maps, build, version))),
            ("try-it/keltra-sim.exe", programs["try-it/keltra-sim.exe"]),
            ("try-it/try-it.cmd", crlf(cmd).encode("ascii")),
            ("themes/example.txt", crlf(theme).encode("ascii"))]


def write_zip(path, files, epoch):
    # Zip times are local times without a zone: the commit's time in UTC,
    # never before 1980, which the format cannot hold.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS attributes
            info.external_attr = 0x20  # archive bit only
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    os.replace(tmp, path)


def main():
    build, source, version, epoch, out_dir = sys.argv[1:6]
    os.makedirs(out_dir, exist_ok=True)
    name = "zorvane-%s-win32.zip" % version
    zip_path = os.path.join(out_dir, name)
    write_zip(zip_path, entries(build, source, version), int(epoch))
    digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest()
    with open(os.path.join(out_dir, "SHA256SUMS"), "w", newline="\n") as f:
        f.write("%s  %s\n" % (digest, name))
    print(zip_path)
    print(digest)


if __name__ == "__main__":
    main()
