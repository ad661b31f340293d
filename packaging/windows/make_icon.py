#!/usr/bin/env python3
"""Draws the program's icon, assets/Nivora.ico: a green rounded square with a
white "N", at 16, 24, 32, 48, 64 and 256 pixels. The small sizes are 32-bit
bitmaps (every Windows reader takes them), the largest is PNG as Windows
expects. Standard library only.

Usage: make_icon.py [output]   (default assets/Nivora.ico beside this repository's root)
"""
import os
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 256]
GREEN = (0x1A, 0xAD, 0x5A)
WHITE = (0xFF, 0xFF, 0xFF)
SUBSAMPLES = 4  # per axis

# Shapes in unit coordinates (0..1, y down).
RADIUS = 0.22
STROKE = 0.13
TOP, BOTTOM = 0.24, 0.76
LEFT_BAR = (0.26, 0.26 + STROKE)
RIGHT_BAR = (0.74 - STROKE, 0.74)
DIAGONAL = [(LEFT_BAR[0], TOP), (LEFT_BAR[1], TOP), (RIGHT_BAR[1], BOTTOM), (RIGHT_BAR[0], BOTTOM)]


def in_rounded_square(x, y):
    cx = min(max(x, RADIUS), 1 - RADIUS)
    cy = min(max(y, RADIUS), 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS**2 and 0 <= x <= 1 and 0 <= y <= 1


def in_polygon(x, y, poly):
    inside = False
    j = len(poly) - 1
    for i, (xi, yi) in enumerate(poly):
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def in_letter(x, y):
    if not TOP <= y <= BOTTOM:
        return False
    if LEFT_BAR[0] <= x <= LEFT_BAR[1] or RIGHT_BAR[0] <= x <= RIGHT_BAR[1]:
        return True
    return in_polygon(x, y, DIAGONAL)


def render(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            square = letter = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    if in_rounded_square(x, y):
                        square += 1
                        if in_letter(x, y):
                            letter += 1
            if square == 0:
                row.append((0, 0, 0, 0))
                continue
            # The letter is painted over the square; colour is the mix within the square.
            t = letter / square
            colour = tuple(round(g + (w - g) * t) for g, w in zip(GREEN, WHITE))
            row.append(colour + (round(255 * square / (n * n)),))
        rows.append(row)
    return rows


def bitmap_entry(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(size, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "Nivora.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_entry(size, rows) if size >= 256 else bitmap_entry(size, rows)))
    data = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        dim = 0 if size >= 256 else size
        data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for _, blob in images:
        data += blob
    with open(out, "wb") as f:
        f.write(data)
    print(f"{out}: {', '.join(str(s) for s in SIZES)}")


if __name__ == "__main__":
    main()
