#!/usr/bin/env python3
"""Draws tamsu.ico: a disc cut into a fan of eight triangles, in 16, 32 and 48
pixels. app/fltk/main.cpp draws the same picture at run time.

    python3 app/win32/make_icon.py app/win32/tamsu.ico
"""
import math
import struct
import sys

FAN = 8


def pixel(size, x, y):
    """RGBA of one pixel of the icon of `size` pixels."""
    centre = (size - 1) / 2.0
    radius = size / 2.0 - 1.5
    sector = 2 * math.pi / FAN
    dx, dy = x - centre, centre - y
    angle = math.atan2(dy, dx)
    if angle < 0:
        angle += 2 * math.pi
    k = int(angle / sector) % FAN
    local = angle - (k + 0.5) * sector
    edge = radius * math.cos(sector / 2) / math.cos(local)
    distance = math.hypot(dx, dy)
    if distance > edge + 0.5:
        return (0, 0, 0, 0)
    if distance > edge - 1.0:
        return (20, 80, 20, 255)
    if k % 2 == 0:
        return (40, 140, 60, 255)
    return (192, 220, 192, 255)


def bitmap_entry(size):
    """One icon image: BITMAPINFOHEADER, 32-bit BGRA rows bottom-up, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(rows) + b"".join(mask_rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tamsu.ico"
    sizes = (16, 32, 48)
    images = [bitmap_entry(s) for s in sizes]
    directory = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()
