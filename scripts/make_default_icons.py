#!/usr/bin/env python3
"""Draws the default interface's button icons as PNG files into its package folder.

The icons are plain shapes (triangles, bars, squares, a plus, chevrons, a cross), anti-aliased by
sampling each pixel on an 8 x 8 grid, and written with zlib alone so that the same script gives
the same bytes everywhere. Run it again after changing a shape:

    python3 scripts/make_default_icons.py [output folder]
"""
import os
import struct
import sys
import zlib

GRID = 8
LIGHT = (0xE6, 0xE8, 0xEE)  # the mood's text colour
DARK = (0x16, 0x18, 0x1D)  # the mood's window colour, on the accent-coloured play button


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def polygon(*points):
    return lambda x, y: inside_polygon(x, y, points)


def rect(left, top, right, bottom):
    return lambda x, y: left <= x < right and top <= y < bottom


def thick_line(x0, y0, x1, y1, width):
    """A stroke from one point to another with square ends cut at the points."""
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon((x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny))


def render(size, shapes, colour):
    """RGBA rows of a `size` square: each pixel's coverage by any shape becomes its alpha."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            covered = 0
            for sy in range(GRID):
                for sx in range(GRID):
                    x = px + (sx + 0.5) / GRID
                    y = py + (sy + 0.5) / GRID
                    if any(shape(x, y) for shape in shapes):
                        covered += 1
            alpha = round(255 * covered / (GRID * GRID))
            row += bytes(colour) + bytes([alpha])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Each icon: its size, its shapes in pixel units of that size, and its colour.
ICONS = {
    "icon_previous": (16, [rect(2, 3, 4, 13), polygon((14, 3), (14, 13), (5, 8))], LIGHT),
    "icon_next": (16, [rect(12, 3, 14, 13), polygon((2, 3), (2, 13), (11, 8))], LIGHT),
    "icon_play": (18, [polygon((5, 2.5), (5, 15.5), (16, 9))], DARK),
    "icon_pause": (16, [rect(4, 3, 7, 13), rect(9, 3, 12, 13)], LIGHT),
    "icon_stop": (16, [rect(4, 4, 12, 12)], LIGHT),
    "icon_add": (16, [rect(7, 2.5, 9, 13.5), rect(2.5, 7, 13.5, 9)], LIGHT),
    "icon_chevron_left": (12, [thick_line(8, 1.5, 3, 6.8, 2), thick_line(3, 5.2, 8, 10.5, 2)],
                          LIGHT),
    "icon_chevron_right": (12, [thick_line(4, 1.5, 9, 6.8, 2), thick_line(9, 5.2, 4, 10.5, 2)],
                           LIGHT),
    # The title area's window buttons.
    "icon_minimize": (12, [rect(2, 8, 10, 10)], LIGHT),
    "icon_close": (12, [thick_line(2, 2, 10, 10, 1.5), thick_line(10, 2, 2, 10, 1.5)],
                   LIGHT),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "data", "interfaces", "default")
    for name, (size, shapes, colour) in ICONS.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(png(size, render(size, shapes, colour)))


if __name__ == "__main__":
    main()
