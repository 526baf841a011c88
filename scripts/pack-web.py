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
import zipfile

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent
FONT = pathlib.Path("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
# The licence name in the folder, and the installed package whose copyright file holds it.
LICENCES = [
    ("SDL2.txt", "libsdl2-2.0-0"),
    ("SDL2_ttf.txt", "libsdl2-ttf-2.0-0"),
    ("FreeType.txt", "libfreetype6"),
    ("zlib.txt", "zlib1g"),
    ("libpng.txt", "libpng16-16"),
    ("libjpeg-turbo.txt", "libjpeg62-turbo"),
    ("giflib.txt", "libgif7"),
    ("libwebp.txt", "libwebp7"),
    ("emscripten-runtime-musl-libcxx.txt", "emscripten"),
    ("IPAGothic.txt", "fonts-ipafont-gothic"),
]
STAMP = (2000, 1, 1, 0, 0, 0)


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
        files.append(("licenses/" + name, pathlib.Path("/usr/share/doc") / package / "copyright"))

    folder = build / top
    if folder.exists():
        shutil.rmtree(folder)
    for name, source in files:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, folder / name)

    out = build / f"{top}.zip"
    partial = out.with_suffix(".zip.partial")
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, _ in files:
            info = zipfile.ZipInfo(f"{top}/{name}", date_time=STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, (folder / name).read_bytes())
    partial.replace(out)
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
