"""README.txt, the Windows user's guide in the release zip, made from
README.md: the sections for users (everything but what lies between the
markers "<!-- README.txt: skip -->" and "<!-- README.txt: resume -->"), as
plain text of at most 78 columns with CRLF line ends, for Notepad: UTF-8
with a byte-order mark, so that the warnings' Japanese texts read right on
every Windows; typographic marks become their ASCII forms."""
import re
import sys
import textwrap

WIDTH = 78
SKIP, RESUME = "<!-- README.txt: skip -->", "<!-- README.txt: resume -->"
PLAIN = {"\u00d7": "x", "\u2013": "-", "\u2014": "-", "\u2264": "<=", "\u2265": ">=", "\u00b5": "u",
         "\u2019": "'", "\u2018": "'", "\u201c": '"', "\u201d": '"', "\u2026": "...", "\u00a0": " "}


def inline(text):
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^\]]+)\]\((https?://[^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = text.replace("\\|", "|").replace("`", "")
    for k, v in PLAIN.items():
        text = text.replace(k, v)
    return text


def encode(text):
    """README.txt's bytes."""
    return text.encode("utf-8-sig")


def wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def table(rows, indent):
    cells = [[inline(c.strip()) for c in r.strip().strip("|").split("|")] for r in rows]
    cells = [c for c in cells if not all(re.fullmatch(r":?-+:?", x) for x in c)]
    if any(len(c) != 2 for c in cells):
        raise ValueError("README.md: a table for README.txt must have two columns: %r" % rows[0])
    body = cells[1:]  # the header row says what the text around the table says
    term = min(max(len(t) for t, _ in body) + 2, 24)
    out = []
    for t, d in body:
        if len(t) + 2 <= term:
            out += wrap(d, indent + t.ljust(term), indent + " " * term)
        else:
            out += wrap(t, indent, indent)
            out += wrap(d, indent + " " * term, indent + " " * term)
    return out


def convert(markdown):
    lines = []
    skipping = False
    for line in markdown.splitlines():
        if line.strip() == SKIP:
            skipping = True
        elif line.strip() == RESUME:
            skipping = False
        elif not skipping:
            lines.append(line)

    out = []
    i = 0

    def blank():
        if out and out[-1] != "":
            out.append("")

    while i < len(lines):
        line = lines[i]
        if not line.strip() or line.strip().startswith("<!--"):
            i += 1
            continue
        if line.startswith("```"):
            i += 1
            blank()
            while i < len(lines) and not lines[i].startswith("```"):
                code = lines[i].rstrip()
                out.append(("    " + code) if code else "")
                i += 1
            i += 1
            blank()
            continue
        m = re.match(r"(#+) (.*)", line)
        if m:
            title = inline(m.group(2))
            blank()
            out.append(title)
            if len(m.group(1)) <= 2:
                out.append(("=" if len(m.group(1)) == 1 else "-") * len(title))
            out.append("")
            i += 1
            continue
        if line.lstrip().startswith("|"):
            indent = " " * (len(line) - len(line.lstrip()))
            rows = []
            while i < len(lines) and lines[i].lstrip().startswith("|"):
                rows.append(lines[i])
                i += 1
            blank()
            out += table(rows, indent + "  ")
            blank()
            continue
        m = re.match(r"(\s*)(- |\d+\. )(.*)", line)
        if m:
            lead, mark, text = m.groups()
            i += 1
            while i < len(lines) and lines[i].strip() and lines[i].startswith(lead + "  ") \
                    and not re.match(r"\s*(- |\d+\. |\||```)", lines[i]):
                text += " " + lines[i].strip()
                i += 1
            if not inline(text).strip():
                continue
            out += wrap(inline(text), lead + mark, lead + " " * len(mark))
            if i < len(lines) and not lines[i].strip():
                blank()
            continue
        text = line.strip()
        indent = " " * (len(line) - len(line.lstrip()))
        i += 1
        while i < len(lines) and lines[i].strip() and not re.match(r"\s*(#|- |\d+\. |\||```|<!--)", lines[i]):
            text += " " + lines[i].strip()
            i += 1
        text = inline(text).strip()
        if text:
            out += wrap(text, indent, indent)
            blank()
    while out and out[-1] == "":
        out.pop()
    return "\r\n".join(l.rstrip() for l in out) + "\r\n"


if __name__ == "__main__":
    sys.stdout.buffer.write(encode(convert(open(sys.argv[1], encoding="utf-8").read())))
