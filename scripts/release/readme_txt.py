"""README.txt, the Windows user's guide in the release zip, made from
README.md: the sections for users (everything but what lies between the
markers "<!-- README.txt: skip -->" and "<!-- README.txt: resume -->"), as
plain text of at most 78 columns (a wide Japanese character takes two) with
CRLF line ends, for Notepad: UTF-8 with a byte-order mark, so that the
warnings' Japanese texts read right on every Windows; typographic marks
become their ASCII forms. A line "<!-- README.txt only: TEXT -->" gives
README.txt the line TEXT, for words that read right only from inside the zip.
Commands (fenced blocks) keep their lines whole, however long, so that they
copy as they stand."""
import re
import sys
import unicodedata

WIDTH = 78
SKIP, RESUME = "<!-- README.txt: skip -->", "<!-- README.txt: resume -->"
ONLY = re.compile(r"^(\s*)<!-- README\.txt only: (.*) -->$")
PLAIN = {"\u00d7": "x", "\u2013": "-", "\u2014": "-", "\u2212": "-", "\u2264": "<=", "\u2265": ">=",
         "\u00b5": "u", "\u2019": "'", "\u2018": "'", "\u201c": '"', "\u201d": '"', "\u2026": "...",
         "\u00a0": " "}
# Never at the start of a line, and never at its end: Japanese line breaking.
NO_START = set("\u3001\u3002\uff0c\uff0e\u30fb\uff1a\uff1b\uff1f\uff01\uff09\u300d\u300f\u3011\u30fc"
               ")]}.,;:!?\"'")
NO_END = set("\uff08\u300c\u300e\u3010([{\"'")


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


def columns(text):
    """Columns the text takes in a fixed-width font: wide characters two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def wide(c):
    return unicodedata.east_asian_width(c) in "WF"


def pieces(text):
    """(piece, space before it): the text cut where a line may break, at
    spaces and between Japanese characters, which have none."""
    out = []
    for word in text.split():
        start = 0
        for i in range(1, len(word)):
            a, b = word[i - 1], word[i]
            if (wide(a) or wide(b)) and b not in NO_START and a not in NO_END:
                out.append((word[start:i], start == 0))
                start = i
        out.append((word[start:], start == 0))
    return out


def wrap(text, first, rest):
    lines, line, indent = [], "", first
    for piece, spaced in pieces(text):
        joined = line + (" " if spaced and line else "") + piece
        if line and columns(indent + joined) > WIDTH:
            lines.append(indent + line)
            indent, joined = rest, piece
        line = joined
    lines.append(indent + line)
    return [l.rstrip() for l in lines] if line or len(lines) > 1 else [first.rstrip()]


def table(rows, indent):
    cells = [[inline(c.strip()) for c in r.strip().strip("|").split("|")] for r in rows]
    cells = [c for c in cells if not all(re.fullmatch(r":?-+:?", x) for x in c)]
    if any(len(c) != 2 for c in cells):
        raise ValueError("README.md: a table for README.txt must have two columns: %r" % rows[0])
    body = cells[1:]  # the header row says what the text around the table says
    term = min(max(columns(t) for t, _ in body) + 2, 24)
    out = []
    for t, d in body:
        if columns(t) + 2 <= term:
            out += wrap(d, indent + t + " " * (term - columns(t)), indent + " " * term)
        else:
            out += wrap(t, indent, indent)
            out += wrap(d, indent + " " * term, indent + " " * term)
    return out


def convert(markdown):
    lines = []
    skipping = False
    for line in markdown.splitlines():
        only = ONLY.match(line)
        if line.strip() == SKIP:
            skipping = True
        elif line.strip() == RESUME:
            skipping = False
        elif skipping:
            continue
        elif only:
            lines.append(only.group(1) + only.group(2))
        else:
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
                out.append(("=" if len(m.group(1)) == 1 else "-") * columns(title))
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
