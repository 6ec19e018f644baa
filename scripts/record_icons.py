#!/usr/bin/env python3
"""Draws the record navigation icons into pelmarlib/resources (run once; the files are committed):
first (6142), previous (5580), next (6144) and last (6146), 16 x 16, 32-bit."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from report_icons import OUT, ico  # noqa: E402

ARROW = (30, 90, 180, 255)
BAR = (70, 70, 70, 255)
NONE = (0, 0, 0, 0)


def triangle(x, y, tip, left):
    # A filled triangle, 11 pixels high around row 7, its point at the tip column and its upright
    # edge 5 columns behind it.
    if not 2 <= y <= 12:
        return False
    half = 5 - abs(y - 7)
    if left:
        return tip + 5 - half <= x <= tip + 5
    return tip - 5 <= x <= tip - 5 + half


def drawer(direction, bar):
    def pixel(x, y):
        left = direction == "left"
        if bar and 2 <= y <= 12 and ((left and x in (3, 4)) or (not left and x in (11, 12))):
            return BAR
        tip = (5 if bar else 4) if left else (10 if bar else 11)
        if triangle(x, y, tip, left):
            return ARROW
        return NONE

    return pixel


if __name__ == "__main__":
    ico(os.path.join(OUT, "RecordFirst.ico"), drawer("left", True))
    ico(os.path.join(OUT, "RecordPrevious.ico"), drawer("left", False))
    ico(os.path.join(OUT, "RecordNext.ico"), drawer("right", False))
    ico(os.path.join(OUT, "RecordLast.ico"), drawer("right", True))
