#!/usr/bin/env python3
"""Draws the theme drawer's pictures into pelmarlib/resources (run once; the files are committed):
the 3D-cell shading (PNG, 100 x 20) and the menu button's three states (24-bit BMP, 18 x 18)."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "pelmarlib", "resources")


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def bmp(path, w, h, pixel):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(h)):  # bottom-up
        r, g, b = zip(*[pixel(x, y) for x in range(w)])
        line = b"".join(bytes((pb, pg, pr)) for pr, pg, pb in zip(r, g, b))
        rows += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


def shading(x, y):
    # RGB(233, 233, 233) at the top left to white at the bottom right.
    t = (x / 99 + y / 19) / 2
    v = round(233 + (255 - 233) * t)
    return (v, v, v)


def menu_button(face, frame, glyph, shift):
    def pixel(x, y):
        if x in (0, 17) or y in (0, 17):
            return frame
        # A small arrow pointing down under three short lines, centred.
        gx, gy = x - shift, y - shift
        if gy in (4, 6, 8) and 5 <= gx <= 12:
            return glyph
        if 10 <= gy <= 13 and (gy - 10) <= gx - 5 <= 7 - (gy - 10):
            return glyph
        return face

    return pixel


png(os.path.join(OUT, "Cell3D.png"), 100, 20, shading)
bmp(os.path.join(OUT, "MenuButton.bmp"), 18, 18, menu_button((240, 240, 240), (160, 160, 160), (0, 0, 0), 0))
bmp(os.path.join(OUT, "MenuButtonOver.bmp"), 18, 18, menu_button((214, 220, 232), (120, 130, 150), (0, 0, 0), 0))
bmp(os.path.join(OUT, "MenuButtonPressed.bmp"), 18, 18, menu_button((190, 198, 214), (100, 110, 130), (0, 0, 0), 1))
