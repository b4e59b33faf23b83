"""Builds the release from a clone of the source, as a user would.

  clone_build.py first    the source as it stands (HEAD, with any changes to
                          tracked files as a commit of their own), cloned and
                          built in one folder: the zip the other tests look at
  clone_build.py second   the same commit cloned into another, deeper folder
                          and built again: the zip must be the same bytes

Both builds run scripts/release.sh in their clone, with a build folder of
their own."""
import hashlib
import os
import shutil
import subprocess
import sys
import zipfile

from release_checks import SOURCE, WORK

FOLDERS = {"first": os.path.join(WORK, "a"),
           "second": os.path.join(WORK, "elsewhere", "a-longer-folder-name", "b")}


def git(*args, cwd=SOURCE):
    return subprocess.run(["git"] + list(args), cwd=cwd, check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def build(which, commit):
    root = FOLDERS[which]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    clone = os.path.join(root, "zorvane")
    subprocess.run(["git", "clone", "--quiet", "--shared", "--no-checkout", SOURCE, clone], check=True)
    git("checkout", "--quiet", "--detach", commit, cwd=clone)
    env = dict(os.environ, ZORVANE_BUILD=os.path.join(root, "build"), ZORVANE_DIST=os.path.join(root, "dist"))
    env.pop("SOURCE_DATE_EPOCH", None)
    out = subprocess.run(["bash", os.path.join(clone, "scripts", "release.sh")], env=env,
                         stdout=subprocess.PIPE, text=True)
    print(out.stdout, end="")
    if out.returncode != 0:
        sys.exit("release.sh failed in %s (exit %d)" % (clone, out.returncode))
    lines = out.stdout.split("\n")
    zip_path = lines[0]
    if not (os.path.isfile(zip_path) and lines[1].startswith("SHA-256 ")):
        sys.exit("release.sh did not print the zip's path and SHA-256")
    if hashlib.sha256(open(zip_path, "rb").read()).hexdigest() != lines[1].split()[1]:
        sys.exit("the printed SHA-256 is not the zip's")
    return zip_path


def first():
    # A commit of the working tree when it has changes (stash create leaves
    # the tree and the stash alone); it needs a committer name on machines
    # that have none.
    commit = git("-c", "user.name=release test", "-c", "user.email=release-test@localhost", "stash", "create") \
        or git("rev-parse", "HEAD")
    zip_path = build("first", commit)
    with open(os.path.join(WORK, "commit"), "w") as f:
        f.write(commit + "\n")
    with open(os.path.join(WORK, "zip"), "w") as f:
        f.write(zip_path + "\n")


def differences(a, b):
    """What differs between two zips: entries, then bytes of each."""
    za, zb = zipfile.ZipFile(a), zipfile.ZipFile(b)
    ia = [(i.filename, i.date_time, i.external_attr, i.compress_type) for i in za.infolist()]
    ib = [(i.filename, i.date_time, i.external_attr, i.compress_type) for i in zb.infolist()]
    if ia != ib:
        return ["entries differ: %s against %s" % (ia, ib)]
    out = []
    for name, *_ in ia:
        da, db = za.read(name), zb.read(name)
        if da != db:
            at = next((i for i in range(min(len(da), len(db))) if da[i] != db[i]), min(len(da), len(db)))
            out.append("%s differs from byte %d (%d and %d bytes): %r against %r" % (
                name, at, len(da), len(db), da[at:at + 24], db[at:at + 24]))
    return out or ["the entries are equal but the zip files are not"]


def second():
    commit = open(os.path.join(WORK, "commit")).read().strip()
    a = open(os.path.join(WORK, "zip")).read().strip()
    b = build("second", commit)
    if open(a, "rb").read() != open(b, "rb").read():
        print("\n".join(differences(a, b)))
        sys.exit("FAIL: the two builds of %s differ" % commit[:12])
    print("PASS: %s and %s are the same %d bytes" % (a, b, os.path.getsize(a)))


if __name__ == "__main__":
    {"first": first, "second": second}[sys.argv[1]]()
