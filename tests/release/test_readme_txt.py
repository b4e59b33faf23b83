"""README.txt, made from README.md for the zip, is plain text that reads well
in Notepad and keeps what a Windows user needs from the README: every option,
every setting, every user section, how to check the download and try-it.
Tables fit in 78 columns with Japanese text counted two a character; every
command stands whole on one line; the menus' names are the menus' own; no
words that read wrong from inside the zip or speak to builders."""
import os
import re

from release_checks import SOURCE, check, finish  # puts scripts/release on the path
import readme_txt

def table_terms(markdown, header):
    """First-column entries of the README table whose header row starts with `header`."""
    lines = markdown.splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("| %s |" % header))
    rows = []
    for l in lines[start + 2:]:
        if not l.startswith("|"):
            break
        rows.append(re.findall(r"`([^`]+)`", l.split("|")[1]))
    return rows


def kept_code(markdown):
    """Lines of the README's fenced blocks that README.txt keeps."""
    out, skipping, fenced = [], False, False
    for line in markdown.splitlines():
        if line.strip() in (readme_txt.SKIP, readme_txt.RESUME):
            skipping = line.strip() == readme_txt.SKIP
        elif line.startswith("```"):
            fenced = not fenced
        elif fenced and not skipping:
            out.append(line.rstrip())
    return out


def main():
    markdown = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    data = readme_txt.encode(readme_txt.convert(markdown))
    check(data.startswith(b"\xef\xbb\xbf"), "README.txt starts with UTF-8's byte-order mark")
    text = data.decode("utf-8-sig")
    lines = text.split("\r\n")[:-1]
    flat = " ".join(text.split())
    check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"), "every line ends in CRLF")
    code = [l for l in lines if l.startswith("    ") and not l.startswith("     ")]
    wide = [l for l in lines if l not in code and readme_txt.columns(l) > 78]
    check(not wide, "lines other than commands fit in 78 columns, wide characters two: %s" % wide[:3])
    commands = [l for l in kept_code(markdown) if l.strip()]
    broken = [c for c in commands if "    " + c not in lines]
    check(commands and not broken, "every command stands whole on a line of its own: %s" % broken[:3])
    leftovers = [l for l in lines if re.search(r"`|\]\(|^#|^\s*\||<!--|\*\*", l)]
    check(not leftovers, "no Markdown is left: %s" % leftovers[:3])
    for header in ("Option", "Value", "File"):
        rows = table_terms(markdown, header)
        missing = [r[0] for r in rows if not re.search(r"^\s+%s" % re.escape(r[0]), text, re.M)]
        missing += [t for r in rows for t in r[1:] if t not in flat]
        check(rows and not missing, "every %s of the README's table is listed: missing %s" % (header.lower(), missing))
    user_sections = ["Getting it", "Running it", "Settings", "Using the display", "Recording and making a video",
                     "Licence"]
    for title in user_sections:
        check(re.search(r"^%s\r\n-+\r\n" % re.escape(title), text, re.M) is not None, "the section %s is there" % title)
    for gone in ("Building and testing", "The artwork", "Tools", "Layout of the source", "render-video.sh"):
        check(gone not in text, "%s, for builders, is left out" % gone)
    for needed in ("certutil -hashfile", "SHA256SUMS", "try-it.cmd", "refrender.exe --replay", "ffmpeg",
                   "About ZORVANE", "F9", "see LICENSE.txt", "reg add HKCU\\Software\\Brinmoor", "Fonts\\Replacements"):
        check(needed in flat, "it says %s" % needed)
    for builders in ("cmake", "-DZORVANE", "in the zip"):
        check(builders not in flat, "no %r: it is for builders, or reads wrong inside the zip" % builders)
    texts = open(os.path.join(SOURCE, "src", "base", "texts.cpp"), encoding="utf-8").read()
    for item in ("Mask or unmask this channel", "Mask all other channels", "Clear all masks", "Reverse all masks",
                 "On double-click"):
        in_menu = any(t.replace("&", "") == item for t in re.findall(r'L"([^"]*)"', texts))
        check(in_menu and '"%s"' % item in flat, "the channel menu's %r is named as the menu names it" % item)
    check("invert" not in flat.lower(), "no 'invert', which the menu calls 'Reverse all masks'")
    finish()


if __name__ == "__main__":
    main()
