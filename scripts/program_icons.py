#!/usr/bin/env python3
"""Draws the program's tool bar and menu icons into tandor2/resources (run once; the files are
committed). Each icon is a few shapes on a unit square, rendered with 4 x 4 samples a pixel into one
file holding a 16 x 16 and a 32 x 32 picture (32-bit with alpha), so both sizes look alike."""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "tandor2", "resources")

INK = (60, 60, 66)
PAPER = (255, 255, 255)
BLUE = (38, 102, 184)
GREEN = (40, 150, 70)
RED = (200, 48, 40)
GOLD = (226, 170, 40)
SKIN = (236, 190, 150)


# Shapes: each answers whether a point of the unit square (y down) is inside it.
def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def line(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2

    return inside


def polygon(*points):
    def inside(x, y):
        c = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                c = not c
        return c

    return inside


def framed(shape_outer, shape_inner, frame, fill):
    # A filled shape with a frame: the outer one in the frame's colour, the inner one filled.
    return [(shape_outer, frame), (shape_inner, fill)]


def page(x0=0.16, y0=0.06, x1=0.78, y1=0.94):
    return framed(rect(x0, y0, x1, y1), rect(x0 + 0.07, y0 + 0.07, x1 - 0.07, y1 - 0.07), INK, PAPER)


def text_lines(x0, x1, ys, colour=(150, 150, 160)):
    return [(rect(x0, y - 0.03, x1, y + 0.03), colour) for y in ys]


def person(cx, top, scale, shirt):
    return [
        (circle(cx, top + 0.14 * scale, 0.16 * scale), INK),
        (circle(cx, top + 0.14 * scale, 0.11 * scale), SKIN),
        (polygon((cx - 0.30 * scale, top + 0.75 * scale), (cx - 0.24 * scale, top + 0.38 * scale),
                 (cx + 0.24 * scale, top + 0.38 * scale), (cx + 0.30 * scale, top + 0.75 * scale)), INK),
        (polygon((cx - 0.23 * scale, top + 0.69 * scale), (cx - 0.18 * scale, top + 0.44 * scale),
                 (cx + 0.18 * scale, top + 0.44 * scale), (cx + 0.23 * scale, top + 0.69 * scale)), shirt),
    ]


def folder():
    return [(polygon((0.06, 0.2), (0.36, 0.2), (0.44, 0.3), (0.94, 0.3), (0.94, 0.86), (0.06, 0.86)), (150, 100, 20)),
            (polygon((0.11, 0.25), (0.34, 0.25), (0.42, 0.35), (0.89, 0.35), (0.89, 0.81), (0.11, 0.81)), GOLD)]


ICONS = {
    # New record: a page with a green plus.
    "NewRecord": (5535, page() + text_lines(0.3, 0.64, (0.3, 0.44)) + [
        (circle(0.7, 0.72, 0.27), PAPER), (circle(0.7, 0.72, 0.23), GREEN),
        (rect(0.6, 0.68, 0.8, 0.76), PAPER), (rect(0.66, 0.62, 0.74, 0.82), PAPER)]),
    # Change: a page with a pencil across it.
    "ChangeRecord": (5534, page() + text_lines(0.3, 0.64, (0.3, 0.44, 0.58)) + [
        (line(0.36, 0.88, 0.88, 0.36, 0.22), INK), (line(0.42, 0.82, 0.82, 0.42, 0.12), GOLD),
        (polygon((0.27, 0.97), (0.31, 0.76), (0.48, 0.93)), INK),
        (line(0.8, 0.44, 0.86, 0.38, 0.12), (230, 120, 130))]),
    # Delete: a red cross.
    "DeleteRecord": (5533, [(line(0.2, 0.2, 0.8, 0.8, 0.26), (140, 24, 20)), (line(0.8, 0.2, 0.2, 0.8, 0.26), (140, 24, 20)),
                            (line(0.2, 0.2, 0.8, 0.8, 0.16), RED), (line(0.8, 0.2, 0.2, 0.8, 0.16), RED)]),
    # Directories: a closed book.
    "Directories": (5543, framed(rect(0.18, 0.08, 0.82, 0.92), rect(0.25, 0.14, 0.76, 0.86), INK, BLUE) + [
        (rect(0.24, 0.8, 0.8, 0.9), PAPER), (rect(0.18, 0.08, 0.3, 0.92), (24, 64, 120)),
        (rect(0.4, 0.26, 0.68, 0.34), PAPER)]),
    # Client cards: a person.
    "Clients": (5218, person(0.5, 0.03, 1.28, BLUE)),
    # Daily statements: a sheet with a table.
    "DailyForms": (5220, page(0.12, 0.06, 0.88, 0.94) + [(rect(0.2, 0.14, 0.8, 0.28), BLUE)] + [
        (rect(0.2, y, 0.8, y + 0.04), (150, 150, 160)) for y in (0.42, 0.58, 0.74)] + [
        (rect(x, 0.28, x + 0.04, 0.86), (150, 150, 160)) for x in (0.44, 0.62)]),
    # Trainings: a board with two people before it.
    "Trainings": (7026, framed(rect(0.1, 0.06, 0.9, 0.5), rect(0.16, 0.12, 0.84, 0.44), INK, GREEN) +
                  [(line(0.24, 0.3, 0.5, 0.3, 0.05), PAPER), (line(0.24, 0.2, 0.66, 0.2, 0.05), PAPER)] +
                  person(0.3, 0.44, 0.72, GOLD) + person(0.7, 0.44, 0.72, BLUE)),
    # Print: a printer with a sheet coming out.
    "Print": (5537, framed(rect(0.28, 0.06, 0.72, 0.4), rect(0.34, 0.12, 0.66, 0.4), INK, PAPER) +
              framed(rect(0.08, 0.36, 0.92, 0.76), rect(0.14, 0.42, 0.86, 0.7), INK, (200, 200, 206)) +
              [(circle(0.76, 0.5, 0.05), GREEN)] +
              framed(rect(0.26, 0.6, 0.74, 0.94), rect(0.32, 0.66, 0.68, 0.88), INK, PAPER)),
    # To the spreadsheet: a green grid with an arrow into it.
    "ToSpreadsheet": (6167, framed(rect(0.3, 0.08, 0.94, 0.92), rect(0.36, 0.14, 0.88, 0.86), (20, 100, 44), PAPER) +
                      [(rect(0.36, y, 0.88, y + 0.04), GREEN) for y in (0.34, 0.54, 0.72)] +
                      [(rect(0.6, 0.14, 0.64, 0.86), GREEN)] +
                      [(polygon((0.04, 0.42), (0.3, 0.42), (0.3, 0.28), (0.54, 0.5), (0.3, 0.72), (0.3, 0.58),
                                (0.04, 0.58)), (20, 100, 44))]),
    # Preview: a magnifier over a page.
    "Preview": (5538, page(0.08, 0.04, 0.7, 0.84) + text_lines(0.22, 0.56, (0.22, 0.36)) + [
        (line(0.66, 0.66, 0.92, 0.92, 0.16), INK), (circle(0.52, 0.52, 0.25), INK),
        (circle(0.52, 0.52, 0.18), (200, 226, 250))]),
    # Backup copy: a diskette.
    "Backup": (6527, [(polygon((0.08, 0.08), (0.8, 0.08), (0.92, 0.2), (0.92, 0.92), (0.08, 0.92)), INK),
                      (polygon((0.14, 0.14), (0.77, 0.14), (0.86, 0.23), (0.86, 0.86), (0.14, 0.86)), BLUE),
                      (rect(0.28, 0.14, 0.7, 0.4), (220, 224, 232)), (rect(0.56, 0.18, 0.64, 0.36), INK),
                      (rect(0.24, 0.54, 0.76, 0.86), PAPER)] + text_lines(0.32, 0.68, (0.66, 0.76))),
    # Information: a blue disc with an "i".
    "Information": (5536, [(circle(0.5, 0.5, 0.44), (24, 70, 140)), (circle(0.5, 0.5, 0.38), BLUE),
                           (circle(0.5, 0.27, 0.08), PAPER), (rect(0.43, 0.42, 0.57, 0.78), PAPER)]),
    # The program itself (its windows' and the About box's icon): the product's blue tile with the
    # lines of a register.
    "Program": (128, [(rect(0.06, 0.06, 0.94, 0.94), (24, 64, 120)), (rect(0.1, 0.1, 0.9, 0.9), (38, 102, 184))] +
                [(rect(0.26, y, 0.74 if y < 0.6 else 0.58, y + 0.09), PAPER) for y in (0.26, 0.46, 0.66)]),
    # The list's folder commands: a new folder, grouping and moving into a folder.
    "NewFolder": (6136, folder() + [(circle(0.72, 0.72, 0.25), PAPER), (circle(0.72, 0.72, 0.21), GREEN),
                                    (rect(0.62, 0.68, 0.82, 0.76), PAPER), (rect(0.68, 0.62, 0.76, 0.82), PAPER)]),
    "Grouping": (6138, framed(rect(0.08, 0.06, 0.42, 0.34), rect(0.13, 0.11, 0.37, 0.29), INK, GOLD) +
                 [(rect(0.22, 0.34, 0.28, 0.8), INK), (rect(0.22, 0.47, 0.52, 0.53), INK), (rect(0.22, 0.74, 0.52, 0.8), INK)] +
                 framed(rect(0.52, 0.38, 0.92, 0.62), rect(0.57, 0.43, 0.87, 0.57), INK, PAPER) +
                 framed(rect(0.52, 0.66, 0.92, 0.9), rect(0.57, 0.71, 0.87, 0.85), INK, PAPER)),
    "MoveToFolder": (6140, folder() + [(polygon((0.3, 0.5), (0.56, 0.5), (0.56, 0.38), (0.8, 0.62), (0.56, 0.86),
                                                (0.56, 0.74), (0.3, 0.74)), BLUE)]),
    # The directories' own icons: materials and services (a syringe), service points (a map pin),
    # drugs (a capsule), project staff (two people), funding sources (a coin), groups and packs
    # (a stack of boxes).
    "Materials": (6993, [(line(0.2, 0.8, 0.66, 0.34, 0.22), INK), (line(0.24, 0.76, 0.64, 0.36, 0.14), (200, 226, 250)),
                         (line(0.34, 0.66, 0.58, 0.42, 0.14), BLUE), (line(0.62, 0.38, 0.8, 0.2, 0.06), INK),
                         (line(0.6, 0.24, 0.76, 0.4, 0.08), INK), (line(0.08, 0.92, 0.22, 0.78, 0.06), INK)]),
    "ServicePoints": (7020, [(circle(0.5, 0.38, 0.3), (140, 24, 20)), (polygon((0.24, 0.5), (0.76, 0.5), (0.5, 0.96)), (140, 24, 20)),
                             (circle(0.5, 0.38, 0.25), RED), (polygon((0.29, 0.5), (0.71, 0.5), (0.5, 0.88)), RED),
                             (circle(0.5, 0.38, 0.1), PAPER)]),
    "Drugs": (7022, [(line(0.28, 0.72, 0.72, 0.28, 0.36), INK), (line(0.28, 0.72, 0.72, 0.28, 0.28), PAPER),
                     (polygon((0.5, 0.5), (0.72, 0.28), (0.86, 0.42), (0.64, 0.64)), GOLD),
                     (line(0.5, 0.5, 0.72, 0.28, 0.28), GOLD), (line(0.44, 0.56, 0.56, 0.44, 0.3), INK),
                     (line(0.45, 0.55, 0.55, 0.45, 0.28), PAPER)]),
    "Staff": (7024, person(0.34, 0.1, 0.9, GREEN) + person(0.66, 0.1, 0.9, BLUE)),
    "FundingSources": (7036, [(circle(0.5, 0.5, 0.44), (150, 100, 10)), (circle(0.5, 0.5, 0.38), GOLD),
                              (ring(0.5, 0.5, 0.3, 0.04), (150, 100, 10)),
                              (rect(0.44, 0.3, 0.52, 0.72), (150, 100, 10)), (rect(0.36, 0.3, 0.6, 0.36), (150, 100, 10)),
                              (rect(0.36, 0.46, 0.6, 0.52), (150, 100, 10)), (rect(0.36, 0.58, 0.56, 0.64), (150, 100, 10))]),
    "MaterialGroups": (7019, framed(rect(0.08, 0.5, 0.5, 0.92), rect(0.13, 0.55, 0.45, 0.87), INK, GOLD) +
                       framed(rect(0.5, 0.5, 0.92, 0.92), rect(0.55, 0.55, 0.87, 0.87), INK, GOLD) +
                       framed(rect(0.29, 0.08, 0.71, 0.5), rect(0.34, 0.13, 0.66, 0.45), INK, GOLD)),
}


def render(layers, size):
    n = 4
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    x, y = (px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            row.append((r // a, g // a, b // a, round(255 * a / (n * n))) if a else (0, 0, 0, 0))
        out.append(row)
    return out


def ico(path, layers):
    images = []
    for size in (16, 32):
        pixels = render(layers, size)
        xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for r, g, b, a in row)
        mask = b"\0" * (((size + 31) // 32) * 4 * size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, header + xor + mask))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    open(path, "wb").write(data + b"".join(image for _, image in images))


if __name__ == "__main__":
    for name, (_, layers) in ICONS.items():
        ico(os.path.join(OUT, name + ".ico"), layers)
    for name, (number, _) in ICONS.items():
        print(f"ICON   {number:<5} {name}.ico")
