#!/usr/bin/env python3
"""Draws the check-box strip into pelmarlib/resources/CheckBoxes.bmp (run once; the file is committed):
six 16 x 16 images side by side on magenta, the transparent colour: the empty box, the ticked box,
the crossed-out empty and ticked boxes, and the empty and set radio buttons (24-bit BMP)."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "pelmarlib", "resources", "CheckBoxes.bmp")
MAGENTA = (255, 0, 255)
FRAME = (112, 112, 112)
FACE = (255, 255, 255)
MARK = (0, 0, 0)
CROSS = (190, 0, 0)


def bmp(path, w, h, pixel):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(h)):  # bottom-up
        line = b"".join(bytes((pb, pg, pr)) for pr, pg, pb in (pixel(x, y) for x in range(w)))
        rows += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


def ticked(x, y):
    # A check mark three pixels thick: down from (4, 8) to (6, 10), then up to (11, 5).
    if 4 <= x <= 6 and x + 3 <= y <= x + 5:
        return True
    return 6 <= x <= 11 and 15 - x <= y <= 17 - x


def box(x, y, tick, crossed):
    if x < 2 or x > 13 or y < 2 or y > 13:
        return MAGENTA
    if x in (2, 13) or y in (2, 13):
        return FRAME
    if crossed and (x - y in (-1, 0, 1) or x + y in (14, 15, 16)):
        return CROSS
    if tick and ticked(x, y):
        return MARK
    return FACE


def radio(x, y, on):
    d2 = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d2 > 36:
        return MAGENTA
    if d2 > 25:
        return FRAME
    if on and d2 <= 6.5:
        return MARK
    return FACE


def pixel(x, y):
    image, x = divmod(x, 16)
    if image < 4:
        return box(x, y, image in (1, 3), image >= 2)
    return radio(x, y, image == 5)


bmp(OUT, 96, 16, pixel)
