#!/usr/bin/env python3
"""Packs the PNG icons that data/make-icons.sh renders from kavrin.svg into data/kavrin.ico,
the icon Windows shows for kavrin.exe (the program's resource, data/windows/kavrin.rc):
    data/make-windows-icon.py
Each size is kept as the PNG it is, which Windows reads inside an .ico since Vista.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
# The sizes Windows asks an icon for: lists, title bars, Explorer's views.
SIZES = [16, 24, 32, 48, 64, 128, 256]


def main() -> None:
    images = [(size, (HERE / "icons" / f"kavrin-{size}.png").read_bytes()) for size in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(images)
    directory = b""
    for size, png in images:
        side = size % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    (HERE / "kavrin.ico").write_bytes(header + directory + b"".join(png for _, png in images))


if __name__ == "__main__":
    main()
