#!/usr/bin/env python3
"""Gathers the web build into build-web/kavrin-VERSION-web/ and packs that folder into
build-web/kavrin-VERSION-web.zip:
    scripts/pack-web.py BUILD_FOLDER VERSION

The folder is what a static server serves: index.html, page.js, the web app manifest and the
service worker (web/), the icons (data/), the program (kavrin.js, kavrin.wasm), IPAGothic from
Debian's font package, LICENSE.txt and licenses/: the copyright file that Debian ships with each
source package whose code the program carries. The service worker carries the digest of the
files it keeps, so that a new build is a new worker. The zip's entries are in a fixed order and
carry one fixed time stamp.
"""
import hashlib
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
        ("manifest.webmanifest", CHECKOUT / "web/manifest.webmanifest"),
        ("kavrin.svg", CHECKOUT / "data/kavrin.svg"),
        ("kavrin-256.png", CHECKOUT / "data/icons/kavrin-256.png"),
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

    digest = hashlib.sha256()
    for name, _ in files:
        digest.update(name.encode() + b"\0" + (folder / name).read_bytes())
    worker = (CHECKOUT / "web/service-worker.js").read_text(encoding="utf-8")
    (folder / "service-worker.js").write_text(worker.replace("BUILD-DIGEST", digest.hexdigest()[:16]), encoding="utf-8")
    files.append(("service-worker.js", folder / "service-worker.js"))

    write_zip(build / f"{top}.zip", top, [(name, (folder / name).read_bytes()) for name, _ in files])
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
