#!/usr/bin/env python3
"""Packs the Windows build into build-windows/kavrin-VERSION-windows-x64.zip:
    scripts/pack-windows-zip.py BUILD_FOLDER VERSION

One folder, kavrin-VERSION-windows-x64/, holding kavrin.exe (every library linked in, its
debugging information stripped),
IPAGothic from Debian's font package, README.txt, LICENSE.txt and licenses/: the copyright
file that Debian ships with each source package whose code kavrin.exe carries. The
entries are in a fixed order and carry one fixed time stamp.
"""
import pathlib
import subprocess
import sys
import tempfile

from packing import CHECKOUT, FONT, FONT_LICENCE, LIBRARY_LICENCES, copyright_file, write_zip

LICENCES = LIBRARY_LICENCES + [
    ("mingw-w64-runtime-and-winpthreads.txt", "mingw-w64-x86-64-dev"),
    ("GCC-runtime-libstdc++-libgcc.txt", "gcc-mingw-w64-base"),
    FONT_LICENCE,
]


def windows_text(text: str) -> bytes:
    """UTF-8 with a byte order mark and CR LF line ends, which Notepad reads on any Windows."""
    return b"\xef\xbb\xbf" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def stripped_program(program: pathlib.Path) -> bytes:
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / "kavrin.exe"
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", str(copy), str(program)], check=True)
        return copy.read_bytes()


def main() -> int:
    build = pathlib.Path(sys.argv[1])
    version = sys.argv[2]
    top = f"kavrin-{version}-windows-x64"
    readme = (CHECKOUT / "data/windows/README.txt").read_text(encoding="utf-8").replace("@VERSION@", version)
    entries = [
        ("kavrin.exe", stripped_program(build / "kavrin.exe")),
        ("ipag.ttf", FONT.read_bytes()),
        ("README.txt", windows_text(readme)),
        ("LICENSE.txt", windows_text((CHECKOUT / "LICENSE").read_text(encoding="utf-8"))),
    ]
    for name, package in LICENCES:
        entries.append(("licenses/" + name, windows_text(copyright_file(package).read_text(encoding="utf-8"))))

    out = build / f"{top}.zip"
    write_zip(out, top, entries)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
