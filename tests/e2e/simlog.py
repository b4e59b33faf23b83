"""Parser of the simulated player's --log file.

Each line becomes a dict with "kind" (REQUEST, DATA, PLAYFILE, PLAYFILE-FAILED, SHORT) and its fields:
  REQUEST:         code, size, pid, result (ints)
  DATA:            hex (str), data (bytes)
  PLAYFILE:        path (str)
  PLAYFILE-FAILED: reason (str)
  SHORT:           cmd, arg, result (ints)
  HANG:            request (str)
  LATE:            request (str), ms (int)
  LATE-DONE:       request (str), ok (int)
  MUTEX-TAKEN:     nothing more
  STEP:            at, steps, unixms (ints): a scenario step about to be published
  NOTE:            slot, channel_kind (the line's kind=), no, key, ms (ints): a key-on the
                   player made (--log-notes)
  SOUND:           slot, channel_kind, no, key, songus, clockus (ints): a note --sound plays
  SOUND-START, SOUND-LATE, SOUND-SKIP: their fields (ints); SOUND-FAILED: reason (str)
Other lines (such as "ERROR ...") come back as {"kind": <first word>, "text": <rest>}.
A line still being written (no newline yet) is left out.
"""
import os
import re

_NUMBERS = re.compile(r"(\w+)=(\d+)")
_FIELDS = re.compile(r"(\w+)=(\S*)")


def parse_line(line):
    line = line.rstrip("\r\n")
    kind, _, rest = line.partition(" ")
    if kind in ("REQUEST", "SHORT", "STEP"):
        entry = {"kind": kind}
        for name, value in _NUMBERS.findall(rest):
            entry[name] = int(value)
        return entry
    if kind in ("NOTE", "SOUND"):
        entry = {"kind": kind}
        for name, value in _NUMBERS.findall(rest):
            entry["channel_kind" if name == "kind" else name] = int(value)
        return entry
    if kind in ("HANG", "LATE", "LATE-DONE", "MUTEX-TAKEN", "SOUND-START", "SOUND-LATE", "SOUND-SKIP"):
        entry = {"kind": kind}
        for name, value in _FIELDS.findall(rest):
            entry[name] = int(value) if value.isdigit() else value
        return entry
    if kind == "DATA":
        return {"kind": kind, "hex": rest, "data": bytes.fromhex(rest)}
    if kind == "PLAYFILE" and rest.startswith("path="):
        return {"kind": kind, "path": rest[len("path="):]}
    if kind in ("PLAYFILE-FAILED", "SOUND-FAILED") and rest.startswith("reason="):
        return {"kind": kind, "reason": rest[len("reason="):]}
    return {"kind": kind, "text": rest}


def parse(text):
    """Entries of a log's text, complete lines only."""
    lines = text.split("\n")
    return [parse_line(l) for l in lines[:-1] if l.strip()]


def read(path):
    """Entries of the log file at path ([] while it does not exist)."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace", newline="") as f:
        return parse(f.read())


def requests(entries, code=None):
    """REQUEST entries, each with the DATA that followed it as "data" (or None)."""
    out = []
    for i, e in enumerate(entries):
        if e["kind"] != "REQUEST" or (code is not None and e.get("code") != code):
            continue
        r = dict(e)
        nxt = entries[i + 1] if i + 1 < len(entries) else None
        r["data"] = nxt["data"] if nxt and nxt["kind"] == "DATA" else None
        out.append(r)
    return out


def steps(entries):
    return [e for e in entries if e["kind"] == "STEP"]


def shorts(entries):
    return [e for e in entries if e["kind"] == "SHORT"]


def of_kind(entries, kind):
    return [e for e in entries if e["kind"] == kind]


if __name__ == "__main__":
    import sys
    for entry in read(sys.argv[1]):
        print(entry)
