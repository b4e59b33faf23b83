"""Fails, naming the file and the include, when an include between the
folders of src/ runs up or across the layer order the README gives.

The order is read from the README's line "Layers, bottom first: `a` -> `b` ...",
so it is written in one place. A folder may include itself and any folder
below it; a folder the order does not name is an error too. Inside one
folder, files (a header and its .cpp together) must not include each other
round in a cycle: what two of them share goes into a header both reach."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
ORDER_LINE = re.compile(r"^Layers, bottom first: (.*)$", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"/]+)\.h"', re.M)


def layer_order(readme):
    m = ORDER_LINE.search(readme)
    if not m:
        return None
    return re.findall(r"`([a-z_]+)`", m.group(1))


def problems(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        order = layer_order(f.read())
    if not order:
        return ["README.md: no line 'Layers, bottom first: ...' giving the order of the folders of src/"]
    rank = {name: i for i, name in enumerate(order)}
    src = os.path.join(root, "src")
    found = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            found.append("src/%s: a folder the README's layer order does not name" % folder)
            continue
        for dirpath, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(dirpath, name)
                rel = os.path.relpath(file, root)
                with open(file, encoding="utf-8") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    line = text.count("\n", 0, m.start()) + 1
                    if target not in rank:
                        if os.path.isdir(os.path.join(src, target)):
                            found.append("%s:%d: #include \"%s/...\": a folder the layer order does not name"
                                         % (rel, line, target))
                        continue
                    if rank[target] > rank[folder]:
                        found.append("%s:%d: %s runs up: %s is below %s"
                                     % (rel, line, m.group(0).strip(), folder, target))
        found += cycles(root, folder)
    return found


def cycles(root, folder):
    """Include cycles between the files of src/<folder>; x.h and x.cpp count
    as one file "x"."""
    path = os.path.join(root, "src", folder)
    edges = {}
    for name in sorted(os.listdir(path)):
        stem, ext = os.path.splitext(name)
        if ext not in (".h", ".cpp"):
            continue
        with open(os.path.join(path, name), encoding="utf-8") as f:
            text = f.read()
        for m in LOCAL_INCLUDE.finditer(text):
            if m.group(1) == folder and m.group(2) != stem:
                line = text.count("\n", 0, m.start()) + 1
                edges.setdefault(stem, {}).setdefault(m.group(2), "src/%s/%s:%d" % (folder, name, line))
    found, done = [], set()

    def visit(stem, trail):
        if stem in trail:
            loop = trail[trail.index(stem):] + [stem]
            where = [edges[a][b] for a, b in zip(loop, loop[1:])]
            found.append("src/%s: include cycle %s (%s)" % (folder, " -> ".join(loop), ", ".join(where)))
            return
        if stem in done:
            return
        for target in sorted(edges.get(stem, {})):
            visit(target, trail + [stem])
        done.add(stem)

    for stem in sorted(edges):
        visit(stem, [])
    return found


def main():
    found = problems(ROOT)
    for p in found:
        print(p)
    if found:
        print("%d include(s) out of the layer order or round in a cycle" % len(found))
        return 1
    print("every include between the folders of src/ points down, and none inside a folder runs round")
    return 0


if __name__ == "__main__":
    sys.exit(main())
