#!/usr/bin/env python3
"""Checks that every #include "..." of src/ looks down the layers that
docs/architecture.md lays out, and prints each one that does not with its file
and line. The layers are read from the page's table, whose rows are
| N | `src/FOLDER/` | ... : a file may include files of its own folder and of
folders of a lower N. Usage: check_layers.py CHECKOUT"""
import pathlib
import re
import sys

checkout = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
page = checkout / "docs" / "architecture.md"
rank = {}
for line in page.read_text(encoding="utf-8").splitlines():
    row = re.match(r"\|\s*(\d+)\s*\|\s*`src/([^`/]+)/`", line)
    if row:
        rank[row.group(2)] = int(row.group(1))
if not rank:
    sys.exit(f"{page}: no table of layers (rows '| N | `src/FOLDER/` |') was found")

problems = []
sources = sorted(p for p in (checkout / "src").rglob("*") if p.suffix in (".h", ".cpp"))
for source in sources:
    relative = source.relative_to(checkout / "src")
    name = relative.as_posix()
    if len(relative.parts) < 2:
        problems.append(f"src/{name}: lies in no layer's folder")
        continue
    folder = relative.parts[0]
    if folder not in rank:
        problems.append(f"src/{name}: its folder src/{folder}/ is in no row of {page.name}'s table")
        continue
    lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, text in enumerate(lines, 1):
        include = re.match(r'\s*#\s*include\s+"([^"]+)"', text)
        if not include:
            continue
        target = include.group(1)
        target_folder = target.split("/")[0] if "/" in target else folder
        if target_folder == folder:
            continue
        if target_folder not in rank:
            problems.append(f"src/{name}:{number}: includes {target}, of no layer")
        elif rank[target_folder] >= rank[folder]:
            problems.append(
                f"src/{name}:{number}: includes {target}: {target_folder}/ (layer {rank[target_folder]}) "
                f"is not below {folder}/ (layer {rank[folder]})")

for problem in problems:
    print(problem)
checked = len(sources)
if problems:
    print(f"{len(problems)} includes run against the layers, in {checked} files")
    sys.exit(1)
print(f"every include of {checked} files looks down the layers")
