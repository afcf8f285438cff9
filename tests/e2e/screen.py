#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
"""Reads window captures (binary PPM, as ImageMagick's import writes them) for the scripts that
drive the installer on a virtual display.

  screen.py find <ppm> <#rrggbb> <x0> <y0> <x1> <y1> [--tolerance N] [--min-pixels N]
      Centre of the pixels of that colour inside the region, given as fractions of the
      capture's width and height; prints "x y" in capture pixels. Exit 1 when fewer than
      --min-pixels match, or when the matches are scattered rather than one filled block
      (two widgets of the colour in the region), so a click never lands between widgets.
  screen.py differ <a.ppm> <b.ppm>
      Number of pixels that differ (a capture of another size counts as all different).
  screen.py png <ppm> <png>
      Saves the capture as PNG.
"""
import struct
import sys
import zlib


def read_ppm(path):
    with open(path, "rb") as handle:
        data = handle.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1  # the one white-space byte before the pixels
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    if len(pixels) != width * height * 3:
        raise SystemExit(f"{path}: truncated")
    return width, height, pixels


def find(arguments):
    path, colour, *region = arguments[:7]
    options = dict(zip(arguments[7::2], arguments[8::2]))
    tolerance = int(options.get("--tolerance", 6))
    min_pixels = int(options.get("--min-pixels", 150))
    width, height, pixels = read_ppm(path)
    target = tuple(int(colour.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
    fx0, fy0, fx1, fy1 = (float(value) for value in region)
    x0, x1 = int(fx0 * width), min(width, int(fx1 * width))
    y0, y1 = int(fy0 * height), min(height, int(fy1 * height))
    count = 0
    left, top, right, bottom = width, height, -1, -1
    for y in range(y0, y1):
        row = y * width * 3
        for x in range(x0, x1):
            i = row + x * 3
            if (abs(pixels[i] - target[0]) <= tolerance
                    and abs(pixels[i + 1] - target[1]) <= tolerance
                    and abs(pixels[i + 2] - target[2]) <= tolerance):
                count += 1
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
    if count < min_pixels:
        return 1
    box = (right - left + 1) * (bottom - top + 1)
    if count < 0.5 * box:
        print(f"scattered: {count} pixels in a {right - left + 1}x{bottom - top + 1} box",
              file=sys.stderr)
        return 1
    print((left + right) // 2, (top + bottom) // 2)
    return 0


def differ(arguments):
    a, b = read_ppm(arguments[0]), read_ppm(arguments[1])
    if a[:2] != b[:2]:
        print(a[0] * a[1])
        return 0
    pa, pb = a[2], b[2]
    print(sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3]))
    return 0


def png(arguments):
    width, height, pixels = read_ppm(arguments[0])
    stride = width * 3
    raw = b"".join(b"\x00" + pixels[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(arguments[1], "wb") as handle:
        handle.write(b"\x89PNG\r\n\x1a\n")
        handle.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        handle.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        handle.write(chunk(b"IEND", b""))
    return 0


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("find", "differ", "png"):
        print(__doc__, file=sys.stderr)
        return 2
    return {"find": find, "differ": differ, "png": png}[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
