#!/usr/bin/env python3
"""Draws the selection-order buttons' icons into pelmarlib/resources (run once; the files are
committed): to the top (6154), up (6150), down (6148), to the bottom (6152), add a separator (5648) and
duplicate (5651), 16 x 16, 32-bit, in the colours of the record navigation icons."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from record_icons import ARROW, BAR, NONE, triangle  # noqa: E402
from report_icons import OUT, ico  # noqa: E402


def vertical(up, bar):
    # The record icons' triangle turned upright: its point at the top (up) or the bottom.
    def pixel(x, y):
        if bar and 2 <= x <= 12 and ((up and y in (3, 4)) or (not up and y in (11, 12))):
            return BAR
        tip = (5 if bar else 4) if up else (10 if bar else 11)
        if triangle(y, x, tip, up):
            return ARROW
        return NONE

    return pixel


def separator(x, y):
    # A dashed line between two short bars.
    if y in (3, 12) and 4 <= x <= 11:
        return BAR
    if y in (7, 8) and 1 <= x <= 14 and x % 3 != 0:
        return ARROW
    return NONE


def duplicate(x, y):
    # Two overlapping sheets, the front one outlined in the arrow colour.
    front = 5 <= x <= 13 and 5 <= y <= 13
    if front:
        edge = x in (5, 13) or y in (5, 13)
        return ARROW if edge else (255, 255, 255, 255)
    if 2 <= x <= 10 and 2 <= y <= 10 and (x in (2, 10) or y in (2, 10)):
        return BAR
    return NONE


if __name__ == "__main__":
    ico(os.path.join(OUT, "SelOrderTop.ico"), vertical(True, True))
    ico(os.path.join(OUT, "SelOrderUp.ico"), vertical(True, False))
    ico(os.path.join(OUT, "SelOrderDown.ico"), vertical(False, False))
    ico(os.path.join(OUT, "SelOrderBottom.ico"), vertical(False, True))
    ico(os.path.join(OUT, "SelOrderSeparator.ico"), separator)
    ico(os.path.join(OUT, "SelOrderDuplicate.ico"), duplicate)
