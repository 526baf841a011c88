#!/usr/bin/env python3
"""Gathers the web build into build-web/kavrin-VERSION-web/ and packs that folder into
build-web/kavrin-VERSION-web.zip:
    scripts/pack-web.py BUILD_FOLDER VERSION

The folder is what a static server serves: index.html and page.js (web/), export-worker.js,
the program (kavrin.js, kavrin.wasm), IPAGothic from Debian's font package, LICENSE.txt and
licenses/: the copyright file that Debian ships with each source package whose code the
program carries. The zip's entries are in a fixed order and carry one fixed time stamp.
"""
import pathlib
import shutil
import sys

from packing import CHECKOUT, FONT, FONT_LICENCE, LIBRARY_LICENCES, copyright_file, write_zip

LICENCES = LIBRARY_LICENCES + [("emscripten-runtime-musl-libcxx.txt", "emscripten"), FONT_LICENCE]


def main() -> int:
    build = pathlib.Path(sys.argv[1])
    version = sys.argv[2]
    top = f"kavrin-{version}-web"
    files = [
        ("index.html", CHECKOUT / "web/index.html"),
        ("page.js", CHECKOUT / "web/page.js"),
        ("export-worker.js", CHECKOUT / "web/export-worker.js"),
        ("kavrin.js", build / "kavrin.js"),
        ("kavrin.wasm", build / "kavrin.wasm"),
        ("ipag.ttf", FONT),
        ("LICENSE.txt", CHECKOUT / "LICENSE"),
    ]
    for name, package in LICENCES:
        files.append(("licenses/" + name, copyright_file(package)))

    folder = build / top
    if folder.exists():
        shutil.rmtree(folder)
    for name, source in files:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, folder / name)

    write_zip(build / f"{top}.zip", top, [(name, (folder / name).read_bytes()) for name, _ in files])
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
