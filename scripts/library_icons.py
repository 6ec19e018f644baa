#!/usr/bin/env python3
"""Draws the libraries' icons in the program icons' style (shapes of scripts/program_icons.py,
16 x 16 and 32 x 32 in one file) and writes them into the libraries' resource folders (run once; the
files are committed): the login dialog's info bar icon (6519, dbcore: a server with a key before it)
and the close-tab command's icon (5530, pelmarlib: a tab with a red cross)."""
import os

from program_icons import BLUE, GOLD, GREEN, INK, PAPER, RED, circle, framed, ico, line, polygon, rect

ROOT = os.path.join(os.path.dirname(__file__), "..")
GREY = (200, 200, 206)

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
}

if __name__ == "__main__":
    for name, (library, number, layers) in ICONS.items():
        ico(os.path.join(ROOT, library, "resources", name + ".ico"), layers)
        print(f"{library}: ICON   {number:<5} {name}.ico")
