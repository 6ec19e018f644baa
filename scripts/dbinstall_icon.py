#!/usr/bin/env python3
"""Draws the set-up tool's application icon into dbinstall/resources (run once; the file is
committed): a database drum with a green arrow, 32 x 32, 32-bit."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "dbinstall", "resources", "Dbinstall.ico")
W = H = 32


def pixel(x, y):
    # The arrow at the lower right, over the drum.
    if 18 <= x <= 29 and 19 <= y <= 30 and abs(x - 24) <= (y - 18) // 1 and y >= 25 and abs(x - 24) <= 30 - y:
        return (40, 160, 60, 255)
    if 22 <= x <= 26 and 16 <= y <= 25:
        return (40, 160, 60, 255)
    cx, rx = 14, 11
    # Top ellipse, body with two bands, bottom rim.
    for top in (5, 12, 19):
        dy = (y - top) / 3.0
        dx = (x - cx) / rx
        if dx * dx + dy * dy <= 1.0:
            return (120, 170, 230, 255) if top == 5 else (50, 90, 160, 255)
    if abs(x - cx) <= rx and 5 <= y <= 26:
        dx = (x - cx) / rx
        shade = int(150 - 60 * dx)
        return (40, shade - 30, min(255, shade + 60), 255)
    dy = (y - 26) / 3.0
    dx = (x - cx) / rx
    if dx * dx + dy * dy <= 1.0:
        return (30, 60, 130, 255)
    return (0, 0, 0, 0)


def main():
    xor = b""
    for y in reversed(range(H)):  # bottom-up
        for x in range(W):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
    mask = b"\0" * (4 * H)
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22)
    with open(OUT, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main()
