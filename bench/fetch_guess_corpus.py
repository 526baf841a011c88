#!/usr/bin/env python3
"""The corpus of real sheets that bench/guess_corpus judges the grid guess on.

Fetches Debian game-data packages with `apt-get download` (never installed),
unpacks them with `dpkg-deb -x` into a cache outside the repository
(${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/guess-corpus) and writes truth.tsv
there: one sheet a line, with the grid its game declares for it, read from the
game's own files.

  path  kind  cols  rows  cellWidth  cellHeight  offsetX  offsetY  gapX  gapY

Kinds: strip (one row or one column of frames), characters (frames in rows
and columns), tiles (a tileset). Usage: bench/fetch_guess_corpus.py [CACHE]
"""
import glob
import json
import os
import re
import struct
import subprocess
import sys

PACKAGES = ["widelands-data", "cataclysm-dda-data", "angband-data", "btanks-data"]
WIDELANDS = "widelands-data/usr/share/games/widelands/data"
CATACLYSM = "cataclysm-dda-data/usr/share/games/cataclysm-dda/gfx"
ANGBAND = "angband-data/usr/share/angband/xtra/graf"
BTANKS = "btanks-data/usr/share/games/btanks/data"


def cache_dir():
    if len(sys.argv) > 1:
        return os.path.abspath(sys.argv[1])
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "kavrin", "guess-corpus")


def fetch(cache):
    debs = os.path.join(cache, "debs")
    os.makedirs(debs, exist_ok=True)
    for package in PACKAGES:
        target = os.path.join(cache, "unpacked", package)
        if os.path.isdir(target):
            continue
        if not glob.glob(os.path.join(debs, package + "_*.deb")):
            subprocess.run(["apt-get", "download", package], cwd=debs, check=True)
        deb = sorted(glob.glob(os.path.join(debs, package + "_*.deb")))[-1]
        os.makedirs(target + ".part", exist_ok=True)
        subprocess.run(["dpkg-deb", "-x", deb, target + ".part"], check=True)
        os.rename(target + ".part", target)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def block_after(text, start):
    """The text between the brace at or after start and its partner."""
    open_at = text.index("{", start)
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
    return ""


def top_level_entries(block):
    """name = { ... } entries of a Lua table, without the nested ones."""
    entries, i = [], 0
    for m in re.finditer(r"([A-Za-z_][A-Za-z0-9_]*)\s*=\s*\{", block):
        if m.start() < i:
            continue
        body = block_after(block, m.end() - 1)
        entries.append((m.group(1), body))
        i = m.end() + len(body)
    return entries


def number(body, key):
    m = re.search(r"\b%s\s*=\s*(\d+)" % key, body)
    return int(m.group(1)) if m else None


def widelands(root):
    """Every spritesheet an init.lua declares (rows and columns of whole frames),
    at scale 1, one direction of the directional ones; a few at scales 0.5 and 2."""
    sheets = []
    for lua in sorted(glob.glob(os.path.join(root, WIDELANDS, "**", "init.lua"), recursive=True)):
        text = open(lua, encoding="utf-8", errors="replace").read()
        at = text.find("spritesheets = {")
        if at < 0:
            continue
        folder = os.path.dirname(lua)
        for name, body in top_level_entries(block_after(text, at)):
            cols, rows, frames = number(body, "columns"), number(body, "rows"), number(body, "frames")
            if not cols or not rows or not frames or frames < 2:
                continue
            m = re.search(r'basename\s*=\s*"([^"]+)"', body)
            base = m.group(1) if m else name
            if re.search(r"directional\s*=\s*true", body):
                base += "_e"
            kind = "strip" if rows == 1 or cols == 1 else "characters"
            scales = ["1"] + (["0.5", "2"] if len(sheets) % 10 == 0 else [])
            for scale in scales:
                path = os.path.join(folder, "%s_%s.png" % (base, scale))
                size = os.path.exists(path) and png_size(path)
                if size and size[0] % cols == 0 and size[1] % rows == 0:
                    sheets.append((path, kind, cols, rows, size[0] // cols, size[1] // rows, 0, 0, 0, 0))
    return sheets


def cataclysm(root):
    """Each tileset's sheets with the sprite size tile_config.json gives them
    (the tileset's own, or the sheet's), edge to edge."""
    sheets = []
    for config in sorted(glob.glob(os.path.join(root, CATACLYSM, "*", "tile_config.json"))):
        info = json.load(open(config))
        default = info.get("tile_info", [{}])[0]
        for sheet in info.get("tiles-new", []):
            width = sheet.get("sprite_width", default.get("width"))
            height = sheet.get("sprite_height", default.get("height"))
            path = os.path.join(os.path.dirname(config), sheet.get("file", ""))
            size = os.path.exists(path) and png_size(path)
            if not size or not width or not height or size[0] % width or size[1] % height:
                continue
            cols, rows = size[0] // width, size[1] // height
            if cols * rows >= 2:
                sheets.append((path, "tiles", cols, rows, width, height, 0, 0, 0, 0))
    return sheets


def angband(root):
    """The tile sheets graphics.txt lists with their tile size (I:width:height:file)."""
    sheets = []
    folder = os.path.join(root, ANGBAND)
    for line in open(os.path.join(folder, "graphics.txt"), encoding="utf-8", errors="replace"):
        m = re.match(r"I:(\d+):(\d+):(\S+)", line)
        path = m and os.path.join(folder, m.group(3))
        size = m and os.path.exists(path) and png_size(path)
        if size:
            width, height = int(m.group(1)), int(m.group(2))
            sheets.append((path, "tiles", size[0] // width, size[1] // height, width, height, 0, 0, 0, 0))
    return sheets


def btanks(root):
    """Animations whose resources.xml entry gives its tile size."""
    sheets = []
    data = os.path.join(root, BTANKS)
    for xml in sorted(glob.glob(os.path.join(data, "*.xml"))):
        text = open(xml, encoding="utf-8", errors="replace").read()
        for m in re.finditer(r"<animation\b[^>]*>", text):
            tag = m.group(0)
            tile = re.search(r'tile="([^"]+)"', tag)
            width, height = re.search(r'tile_width="(\d+)"', tag), re.search(r'tile_height="(\d+)"', tag)
            if not tile or not width or not height:
                continue
            path = os.path.normpath(os.path.join(data, "tiles", tile.group(1)))
            size = os.path.exists(path) and png_size(path)
            w, h = int(width.group(1)), int(height.group(1))
            if size and size[0] % w == 0 and size[1] % h == 0 and (size[0] // w) * (size[1] // h) >= 2:
                cols, rows = size[0] // w, size[1] // h
                kind = "strip" if rows == 1 or cols == 1 else "characters"
                sheets.append((path, kind, cols, rows, w, h, 0, 0, 0, 0))
    return sheets


def main():
    cache = cache_dir()
    fetch(cache)
    root = os.path.join(cache, "unpacked")
    sheets = widelands(root) + cataclysm(root) + angband(root) + btanks(root)
    seen, lines, kinds = set(), [], {}
    for sheet in sheets:
        if sheet[0] in seen:
            continue
        seen.add(sheet[0])
        lines.append("\t".join([os.path.relpath(sheet[0], root)] + [str(v) for v in sheet[1:]]))
        kinds[sheet[1]] = kinds.get(sheet[1], 0) + 1
    with open(os.path.join(cache, "truth.tsv"), "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in lines))
    print("%d sheets in %s (%s)" % (len(lines), os.path.join(cache, "truth.tsv"),
                                    ", ".join("%s %d" % k for k in sorted(kinds.items()))))


if __name__ == "__main__":
    main()
