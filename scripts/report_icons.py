#!/usr/bin/env python3
"""Draws the report forms' tab icons into pelmarlib/resources (run once; the files are committed):
the parameters tab (5532, sliders) and the result tab (6499, a page with a table), 16 x 16, 32-bit."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "pelmarlib", "resources")


def ico(path, pixel):
    w = h = 16
    xor = b""
    for y in reversed(range(h)):  # bottom-up
        for x in range(w):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
    mask = b"\0" * (4 * h)  # alpha decides; the AND mask lets everything through
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22)
    open(path, "wb").write(directory + image)


def parameters(x, y):
    # Three slider rails with their knobs.
    for rail, knob in ((3, 10), (8, 4), (13, 8)):
        if abs(x - knob) <= 1 and abs(y - rail) <= 1:
            return (30, 90, 180, 255)
        if y == rail and 1 <= x <= 14:
            return (90, 90, 90, 255)
    return (0, 0, 0, 0)


def result(x, y):
    # A page with a small table on it.
    if 2 <= x <= 13 and 1 <= y <= 14:
        if x in (2, 13) or y in (1, 14):
            return (70, 70, 70, 255)
        if 4 <= x <= 11 and 4 <= y <= 12 and (y % 3 == 1 or x in (4, 8, 11)):
            return (30, 90, 180, 255)
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    ico(os.path.join(OUT, "ReportParameters.ico"), parameters)
    ico(os.path.join(OUT, "ReportResult.ico"), result)
