"""The README's steps for Japanese texts in a Wine prefix of one's own, run
on a freshly booted prefix: before them the help box's Japanese lines are
empty squares, after them the box is, pixel for pixel, the box of the tests'
prefix, which the harness sets up as the demo's."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SOURCE_DIR, WIN32_DIR, Session, check, run_cases, wine_env  # noqa: E402

TITLE = "ZORVANE - help"


def readme_steps():
    """The README's commands for the fonts: the Debian package and the Wine
    commands, as a user would copy them."""
    readme = open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8").read()
    block = next(b for b in re.findall(r"```sh\n(.*?)```", readme, re.S) if "Fonts\\Replacements" in b)
    lines = [l.strip() for l in block.splitlines() if l.strip()]
    packages = [l.split()[-1] for l in lines if "apt-get install" in l]
    common = open(os.path.join(SOURCE_DIR, "scripts", "common.sh"), encoding="utf-8").read()
    check(packages and all(re.search(r"\s%s\s" % re.escape(p), common) for p in packages),
          "the README's package %s is not one the scripts install" % packages)
    steps = [l for l in lines if l.startswith("wine ")]
    check(len(steps) + len(packages) == len(lines), "the README's font steps hold other commands: %s" % lines)
    return steps


def probe(env, *args):
    r = subprocess.run(["wine", os.path.join(WIN32_DIR, "zprobe.exe")] + list(args), env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=120)
    return r.stdout.decode("utf-8", "replace").strip() if r.returncode == 0 else None


def help_box_picture(s, env, name):
    """The screen while the help box shows in the prefix of `env`, once two
    screenshots in a row agree (the box is drawn whole)."""
    proc = subprocess.Popen(["wine", os.path.join(WIN32_DIR, "zorvane.exe"), "/?"], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.procs.append(proc)
    s.wait_for(lambda: probe(env, "msgbox", TITLE), 120, "the help box in %s" % name)
    last = []

    def steady():
        rgb = s.screenshot(name + ".png").rgb
        same = bool(last) and last[-1] == rgb
        last.append(rgb)
        return same

    s.wait_for(steady, 60, "the help box to be drawn whole in %s" % name)
    probe(env, "msgbox-ok", TITLE)
    check(s.wait_exit(proc, 60) == 0, "the help box did not end with 0 in %s" % name)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    return last[-1]


def test_readme_font_steps_make_a_fresh_prefix_show_the_japanese_texts():
    steps = readme_steps()
    with Session("wine-fonts") as s:
        expected = help_box_picture(s, s.env, "tests-prefix")
        subprocess.run(["wineserver", "-k"], env=s.env, timeout=60)

        fresh = os.path.join(s.root, "fresh-prefix")
        env = wine_env(fresh, s.display)
        boot = dict(env)
        boot.pop("DISPLAY")
        subprocess.run(["wine", "wineboot", "-i"], env=boot, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        subprocess.run(["wineserver", "-w"], env=boot, timeout=300)
        before = help_box_picture(s, env, "fresh-prefix")
        check(before != expected, "a fresh prefix already shows the box as the tests' prefix does")

        for step in steps:
            r = subprocess.run(["bash", "-c", step], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=300)
            check(r.returncode == 0, "%s failed: %s" % (step, r.stdout.decode(errors="replace")))
        subprocess.run(["wineserver", "-w"], env=env, timeout=300)
        after = help_box_picture(s, env, "fresh-prefix-after-the-steps")
        check(after == expected, "after the README's steps the box differs from the tests' prefix "
                                 "(see %s)" % s.path("fresh-prefix-after-the-steps.png"))


if __name__ == "__main__":
    run_cases([test_readme_font_steps_make_a_fresh_prefix_show_the_japanese_texts])
