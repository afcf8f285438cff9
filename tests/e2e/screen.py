#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
"""Reads window captures (binary PPM, as ImageMagick's import writes them) for the scripts that
drive the installer on a virtual display.

  screen.py find <ppm> <#rrggbb> <x0> <y0> <x1> <y1> [--tolerance N] [--min-pixels N]
                 [--min-fill F]
      Centre of the pixels of that colour inside the region, given as fractions of the
      capture's width and height; prints "x y" (capture pixels) of the largest connected
      block of them. Exit 1 when that block has fewer than --min-pixels, or fills less than
      --min-fill (default 0.5) of its bounding box, so a click never lands beside a widget
      (--min-fill 0 for glyphs, which are only looked for).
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
    path, colour, *region = arguments[:6]
    options = dict(zip(arguments[6::2], arguments[7::2]))
    tolerance = int(options.get("--tolerance", 6))
    min_pixels = int(options.get("--min-pixels", 150))
    min_fill = float(options.get("--min-fill", 0.5))
    width, height, pixels = read_ppm(path)
    target = tuple(int(colour.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
    fx0, fy0, fx1, fy1 = (float(value) for value in region)
    x0, x1 = int(fx0 * width), min(width, int(fx1 * width))
    y0, y1 = int(fy0 * height), min(height, int(fy1 * height))
    matches = set()
    for y in range(y0, y1):
        row = y * width * 3
        for x in range(x0, x1):
            i = row + x * 3
            if (abs(pixels[i] - target[0]) <= tolerance
                    and abs(pixels[i + 1] - target[1]) <= tolerance
                    and abs(pixels[i + 2] - target[2]) <= tolerance):
                matches.add((x, y))
    # The largest 4-connected block of matches: anti-aliased edges of other widgets can blend
    # into the same colour, but they never form a filled block.
    best = []
    while matches:
        seed = matches.pop()
        block, frontier = [seed], [seed]
        while frontier:
            x, y = frontier.pop()
            for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if neighbour in matches:
                    matches.remove(neighbour)
                    block.append(neighbour)
                    frontier.append(neighbour)
        if len(block) > len(best):
            best = block
    if len(best) < min_pixels:
        return 1
    xs = [x for x, _ in best]
    ys = [y for _, y in best]
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    if len(best) < min_fill * (right - left + 1) * (bottom - top + 1):
        print(f"scattered: {len(best)} pixels in a {right - left + 1}x{bottom - top + 1} box",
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
