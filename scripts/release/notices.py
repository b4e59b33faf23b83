"""THIRD-PARTY-NOTICES.txt from the link maps: every file the linker took
from outside the build (archive members, start-up objects) is traced to the
Debian package that installed it, and that package's copyright file, with
the licences it refers to, goes into the notices."""
import os
import re
import subprocess

MEMBER = re.compile(r"^(\S+\.a)\(([^)]+)\)")
LOAD = re.compile(r"^LOAD (\S+)")
COMMON_LICENSE = re.compile(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+)")


def linked_files(map_path, build_dir):
    """{absolute path of an outside archive or object: set of members used}."""
    used = {}
    archives_section = True
    for line in open(map_path, encoding="utf-8", errors="replace"):
        if line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
            archives_section = False
        m = MEMBER.match(line) if archives_section else None
        if m:
            path, member = m.groups()
        else:
            m = LOAD.match(line)
            if not m or m.group(1).endswith(".a"):
                continue  # an archive listed by LOAD counts only for the members it gave
            path, member = m.group(1), None
        if not os.path.isabs(path):
            continue  # the program's own objects and libraries
        path = os.path.normpath(path)
        if path.startswith(os.path.abspath(build_dir) + os.sep):
            continue
        used.setdefault(path, set())
        if member:
            used[path].add(member)
    return used


def owning_packages(paths):
    """{path: Debian package}; a file no package owns stops the release."""
    owners = {}
    out = subprocess.run(["dpkg-query", "-S"] + sorted(paths), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    for line in out.stdout.splitlines():
        pkgs, _, path = line.partition(": ")
        owners[path] = pkgs.split(",")[0].split(":")[0].strip()
    missing = [p for p in paths if p not in owners]
    for p in list(missing):
        real = os.path.realpath(p)
        r = subprocess.run(["dpkg-query", "-S", real], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if r.returncode == 0:
            owners[p] = r.stdout.split(":")[0].split(",")[0].strip()
            missing.remove(p)
    if missing:
        raise SystemExit("no Debian package owns %s: its licence is unknown" % ", ".join(missing))
    return owners


def package_version(pkg):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], stdout=subprocess.PIPE,
                          text=True, check=True).stdout.strip()


def build_notices(maps, build_dir, version):
    """maps: {program name: link map path}. Returns the text (LF line ends)."""
    # package -> {program} and package -> {archive basename: members}
    programs, parts = {}, {}
    all_used = {}
    for program, map_path in maps.items():
        for path, members in linked_files(map_path, build_dir).items():
            all_used.setdefault(path, set()).update(members)
            programs.setdefault(path, set()).add(program)
    owners = owning_packages(set(all_used))
    by_package = {}
    for path, pkg in owners.items():
        entry = by_package.setdefault(pkg, {"programs": set(), "files": {}})
        entry["programs"] |= programs[path]
        entry["files"][os.path.basename(path)] = len(all_used[path])

    # Packages built from one source share one copyright file: print it once.
    groups = {}
    for pkg in sorted(by_package):
        text = open("/usr/share/doc/%s/copyright" % pkg, encoding="utf-8", errors="replace").read()
        groups.setdefault(text, []).append(pkg)

    out = ["ZORVANE %s - third-party notices" % version, "",
           "zorvane.exe, refrender.exe and try-it\\keltra-sim.exe are ZORVANE's own code (LICENSE.txt)",
           "linked with the parts below, which the linker took from these Debian packages",
           "(as the programs' link maps show). Each part's copyright and licence follow;",
           "the licences they refer to are given in full at the end.", ""]
    for text, pkgs in groups.items():
        for pkg in pkgs:
            e = by_package[pkg]
            files = ", ".join("%s (%d members)" % (f, n) if n else f for f, n in sorted(e["files"].items()))
            out.append("- %s %s, in %s: %s" % (pkg, package_version(pkg), ", ".join(sorted(e["programs"])), files))
    referred, seen = [], set()
    for text, pkgs in groups.items():
        out += ["", "=" * 78, "Copyright and licence of %s" % ", ".join(pkgs), "=" * 78, "", text.rstrip("\n")]
        for name in COMMON_LICENSE.findall(text):
            real = os.path.realpath("/usr/share/common-licenses/" + name)
            if real not in seen and os.path.exists(real):
                seen.add(real)
                referred.append((name, os.path.basename(real)))
    for name, real in referred:
        body = open("/usr/share/common-licenses/" + real, encoding="utf-8", errors="replace").read()
        also = "" if name == real else " (and as %s)" % name
        out += ["", "=" * 78, "%s: the licence referred to above as /usr/share/common-licenses/%s%s" % (real, real, also),
                "=" * 78, "", body.rstrip("\n")]
    return "\n".join(out) + "\n"
