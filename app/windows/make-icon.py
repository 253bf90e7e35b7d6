#!/usr/bin/env python3
"""Draws the program's icon, the panel's logo mark, into a Windows .ico file.

    make-icon.py <palette.h> <out.ico>

The mark is the one the panel's header paints: two square rings side by side, the red one over
the paper one where they meet, on the ink ground. The colours are read from the panel's palette.
Every size is drawn on its own pixel grid (strokes and edges on whole pixels), so that the small
sizes stay sharp instead of being a blurred copy of the large one. Sizes below 256 are stored as
32-bit bitmaps, 256 as PNG, as Windows expects. Only the standard library is used, and the same
input always gives the same bytes.
"""

import re
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

# The mark in the header's own units: rings of 25 (outer) with a stroke of 5, the second one 19
# to the right of the first; 44 x 25 in all.
RING, STROKE, STEP = 25, 5, 19
MARK_W = STEP + RING
# Share of the icon's width that the mark takes, and the tile's corner radius.
MARK_SHARE = 0.84
CORNER = 0.14


def palette(header):
    text = open(header, encoding="utf-8").read()
    colours = {}
    for name, value in re.findall(r'\b([A-Z_]+)\s*=\s*"#([0-9a-fA-F]{6})"', text):
        colours[name] = tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))
    for name in ("INK", "PAPER", "RED"):
        if name not in colours:
            sys.exit(f"make-icon: {name} is not in {header}")
    return colours


def tile_coverage(n, x, y):
    """How much of pixel (x, y) the rounded tile covers, from a 4 x 4 sampling of the corners."""
    r = CORNER * n
    cx = min(max(x + 0.5, r), n - r)
    cy = min(max(y + 0.5, r), n - r)
    if abs(x + 0.5 - cx) < 1e-9 and abs(y + 0.5 - cy) < 1e-9:
        return 1.0
    inside = 0
    for i in range(4):
        for j in range(4):
            px, py = x + (i + 0.5) / 4, y + (j + 0.5) / 4
            qx = min(max(px, r), n - r)
            qy = min(max(py, r), n - r)
            inside += (px - qx) ** 2 + (py - qy) ** 2 <= r * r
    return inside / 16


def ring_pixels(left, top, size, stroke):
    """The whole pixels of a square ring whose outer square starts at (left, top)."""
    for y in range(top, top + size):
        for x in range(left, left + size):
            inner_x = left + stroke <= x < left + size - stroke
            inner_y = top + stroke <= y < top + size - stroke
            if not (inner_x and inner_y):
                yield x, y


def draw(n, colours):
    """The icon of n x n pixels as rows of (r, g, b, a)."""
    unit = MARK_SHARE * n / MARK_W
    stroke = max(1, round(STROKE * unit))
    ring = max(2 * stroke + 1, round(RING * unit))
    step = max(ring - stroke, round(STEP * unit))
    left = (n - (step + ring)) // 2
    top = (n - ring) // 2
    colour = [[colours["INK"]] * n for _ in range(n)]
    for first, name in ((0, "PAPER"), (step, "RED")):
        for x, y in ring_pixels(left + first, top, ring, stroke):
            colour[y][x] = colours[name]
    return [[colour[y][x] + (round(255 * tile_coverage(n, x, y)),) for x in range(n)]
            for y in range(n)]


def png(pixels):
    n = len(pixels)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(pixels):
    """A 32-bit DIB as an icon holds it: bottom-up BGRA, twice the height, then the AND mask."""
    n = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for r, g, b, a in row)
    mask_row = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    colours = palette(sys.argv[1])
    images = []
    for n in SIZES:
        pixels = draw(n, colours)
        images.append((n, png(pixels) if n >= 256 else bitmap(pixels)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
