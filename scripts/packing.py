"""What the Windows zip and the web folder share: the face, the licences of the libraries
the program carries, and the way a zip is written (entries in a fixed order, one fixed time
stamp), for scripts/pack-windows-zip.py and scripts/pack-web.py."""
import pathlib
import zipfile

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent
FONT = pathlib.Path("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
# The licence name in the package, and the installed package whose copyright file holds it:
# the libraries every build links in; each build adds its toolchain's runtime, then the face.
LIBRARY_LICENCES = [
    ("SDL2.txt", "libsdl2-2.0-0"),
    ("SDL2_ttf.txt", "libsdl2-ttf-2.0-0"),
    ("FreeType.txt", "libfreetype6"),
    ("zlib.txt", "zlib1g"),
    ("libpng.txt", "libpng16-16"),
    ("libjpeg-turbo.txt", "libjpeg62-turbo"),
    ("giflib.txt", "libgif7"),
    ("libwebp.txt", "libwebp7"),
    ("libdeflate.txt", "libdeflate0"),
]
FONT_LICENCE = ("IPAGothic.txt", "fonts-ipafont-gothic")
# 1 January 2000: the zip says nothing of when it was made.
STAMP = (2000, 1, 1, 0, 0, 0)


def copyright_file(package: str) -> pathlib.Path:
    return pathlib.Path("/usr/share/doc") / package / "copyright"


def write_zip(out: pathlib.Path, top: str, entries) -> None:
    """Writes entries, (name, bytes) pairs, under the folder top, whole or not at all."""
    partial = out.with_suffix(".zip.partial")
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(f"{top}/{name}", date_time=STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    partial.replace(out)
