"""Fails, naming the file and the include, when an include between the
folders of src/ runs up or across the layer order the README gives.

The order is read from the README's line "Layers, bottom first: `a` -> `b` ...",
so it is written in one place. A folder may include itself and any folder
below it; a folder the order does not name is an error too."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
ORDER_LINE = re.compile(r"^Layers, bottom first: (.*)$", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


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
    return found


def main():
    found = problems(ROOT)
    for p in found:
        print(p)
    if found:
        print("%d include(s) out of the layer order" % len(found))
        return 1
    print("every include between the folders of src/ points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
