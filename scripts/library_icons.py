#!/usr/bin/env python3
"""Draws the libraries' icons in the program icons' style (shapes of scripts/program_icons.py,
16 x 16 and 32 x 32 in one file) and writes them into the libraries' resource folders (run once; the
files are committed): the login dialog's info bar icon (6519, dbcore: a server with a key before it),
the close-tab command's icon (5530, pelmarlib: a tab with a red cross) and the date edit's button
icons (pelmarlib): a calendar page (5631) and two of them for a period (6158), each with a greyed
copy for the disabled button (6156, 6160); the documents' page (5523, pelmarlib). The buttons' icons sit on whole pixels, so both sizes
stay sharp."""
import os

from program_icons import BLUE, GOLD, GREEN, INK, PAPER, RED, circle, framed, ico, line, page, polygon, rect, text_lines

ROOT = os.path.join(os.path.dirname(__file__), "..")
GREY = (200, 200, 206)


def pixels(x0, y0, x1, y1):
    # The 16 x 16 pixels x0..x1, y0..y1 (inclusive) as a rectangle of the unit square.
    return rect(x0 / 16, y0 / 16, (x1 + 1) / 16, (y1 + 1) / 16)


def calendar(x, y, w, h, days):
    # A calendar page of w x h pixels at (x, y): a frame, a red band with two binding rings over
    # it and the days as dots in rows of two-pixel steps; one day marked in blue.
    layers = framed(pixels(x, y + 1, x + w - 1, y + h - 1), pixels(x + 1, y + 2, x + w - 2, y + h - 2), INK, PAPER)
    layers += [(pixels(x + 1, y + 2, x + w - 2, y + 4), RED)]
    layers += [(pixels(x + 3, y, x + 3, y + 2), INK), (pixels(x + w - 4, y, x + w - 4, y + 2), INK)]
    for row, dy in enumerate(range(6, h - 2, 2)):
        for col, dx in enumerate(range(2, w - 2, 2)):
            marked = (row, col) == days
            layers.append((pixels(x + dx, y + dy, x + dx, y + dy), BLUE if marked else (120, 120, 130)))
    return layers


def greyed(layers):
    # The disabled look: every colour as a light grey of its brightness.
    def grey(c):
        v = round(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2])
        v = 120 + v * 125 // 255
        return (v, v, v)

    return [(shape, grey(colour)) for shape, colour in layers]


DAY = calendar(0, 1, 16, 14, (1, 3))
PERIOD = calendar(5, 0, 11, 11, (1, 1)) + calendar(0, 5, 11, 11, (0, 2))

ICONS = {
    # Login: a server with two drive bays and a lamp, a gold key before it.
    "LoginServer": ("dbcore", 6519, framed(rect(0.3, 0.04, 0.9, 0.9), rect(0.36, 0.1, 0.84, 0.84), INK, GREY) + [
        (rect(0.42, 0.18, 0.78, 0.28), INK), (rect(0.44, 0.2, 0.76, 0.26), BLUE),
        (rect(0.42, 0.36, 0.78, 0.46), INK), (rect(0.44, 0.38, 0.76, 0.44), BLUE),
        (circle(0.72, 0.7, 0.05), GREEN),
        (circle(0.24, 0.66, 0.2), INK), (circle(0.24, 0.66, 0.14), GOLD), (circle(0.24, 0.66, 0.05), INK),
        (line(0.38, 0.8, 0.66, 0.97, 0.12), INK), (line(0.4, 0.81, 0.64, 0.95, 0.06), GOLD),
        (line(0.56, 0.91, 0.5, 0.99, 0.08), INK)]),
    # Close the current tab: a tab over its page, a red cross on it.
    "CloseTab": ("pelmarlib", 5530,
                 [(polygon((0.04, 0.94), (0.04, 0.12), (0.12, 0.04), (0.5, 0.04), (0.58, 0.12), (0.58, 0.3),
                           (0.96, 0.3), (0.96, 0.94)), INK),
                  (polygon((0.1, 0.88), (0.1, 0.15), (0.15, 0.1), (0.47, 0.1), (0.52, 0.15), (0.52, 0.36),
                           (0.9, 0.36), (0.9, 0.88)), PAPER),
                  (rect(0.1, 0.36, 0.9, 0.4), BLUE),
                  (line(0.42, 0.5, 0.8, 0.86, 0.2), PAPER), (line(0.8, 0.5, 0.42, 0.86, 0.2), PAPER),
                  (line(0.44, 0.52, 0.78, 0.84, 0.13), RED), (line(0.78, 0.52, 0.44, 0.84, 0.13), RED)]),
    # The documents' icon (5523, the variable icon's default; also the export settings tab): a written
    # page under a blue title band.
    "Document": ("pelmarlib", 5523, page(0.14, 0.04, 0.86, 0.96) + [(rect(0.21, 0.11, 0.79, 0.26), BLUE)] +
                 text_lines(0.3, 0.7, (0.4, 0.54, 0.68, 0.82))),
    # The date edit's drop button and period button, enabled and disabled.
    "DateEditCalendar": ("pelmarlib", 5631, DAY),
    "DateEditCalendarDisabled": ("pelmarlib", 6156, greyed(DAY)),
    "DateEditPeriod": ("pelmarlib", 6158, PERIOD),
    "DateEditPeriodDisabled": ("pelmarlib", 6160, greyed(PERIOD)),
}

if __name__ == "__main__":
    for name, (library, number, layers) in ICONS.items():
        ico(os.path.join(ROOT, library, "resources", name + ".ico"), layers)
        print(f"{library}: ICON   {number:<5} {name}.ico")
