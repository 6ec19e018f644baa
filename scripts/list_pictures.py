#!/usr/bin/env python3
"""Draws the SQL list's pictures into pelmarlib/resources (run once; the files are committed): the
folder row (5593) and the open folder of the path rows (5594), 16 x 16 PNG with alpha, and the
hourglass of the sort-table wait message (5544, icon 16 and 32)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from program_icons import GOLD, INK, PAPER, ico, polygon, rect, render  # noqa: E402
from program_pictures import LIBRARY, png  # noqa: E402

BROWN = (150, 100, 20)
PALE = (250, 214, 120)


def closed():
    return [(polygon((0.06, 0.2), (0.36, 0.2), (0.44, 0.3), (0.94, 0.3), (0.94, 0.86), (0.06, 0.86)), BROWN),
            (polygon((0.11, 0.25), (0.34, 0.25), (0.42, 0.35), (0.89, 0.35), (0.89, 0.81), (0.11, 0.81)), GOLD)]


def opened():
    return closed()[:1] + [
        (polygon((0.11, 0.25), (0.34, 0.25), (0.42, 0.35), (0.89, 0.35), (0.89, 0.5), (0.11, 0.5)), GOLD),
        (polygon((0.2, 0.45), (1.0, 0.45), (0.86, 0.88), (0.04, 0.88)), BROWN),
        (polygon((0.24, 0.5), (0.93, 0.5), (0.82, 0.83), (0.1, 0.83)), PALE)]


def hourglass():
    return [(rect(0.2, 0.06, 0.8, 0.14), INK), (rect(0.2, 0.86, 0.8, 0.94), INK),
            (polygon((0.26, 0.14), (0.74, 0.14), (0.54, 0.5), (0.74, 0.86), (0.26, 0.86), (0.46, 0.5)), INK),
            (polygon((0.31, 0.17), (0.69, 0.17), (0.5, 0.47), (0.69, 0.83), (0.31, 0.83), (0.5, 0.53)), PAPER),
            (polygon((0.4, 0.3), (0.6, 0.3), (0.5, 0.45)), GOLD),
            (polygon((0.5, 0.62), (0.66, 0.81), (0.34, 0.81)), GOLD)]


def picture(path, layers):
    pixels = render(layers, 16)
    png(path, 16, 16, lambda x, y: pixels[y][x])


if __name__ == "__main__":
    picture(os.path.join(LIBRARY, "ListFolder.png"), closed())
    picture(os.path.join(LIBRARY, "ListFolderOpen.png"), opened())
    ico(os.path.join(LIBRARY, "ListSortWait.ico"), hourglass())
