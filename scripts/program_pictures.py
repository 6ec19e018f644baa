#!/usr/bin/env python3
"""Draws the program's pictures into tandor2/resources (run once; the files are committed): the
background of the dialogs' info bar (5217) and the login dialog's banner with the program's name
(5003) the start-up splash picture (5159) and the About box's background (5524), 24-bit BMP; the welcome page's background (5161, JPEG through netpbm's pnmtojpeg), its
corner name (5214) and the two logos under the page (6743, 7949), PNG with alpha; and, into
pelmarlib/resources, the library's separator line beside the welcome page's links (5550, PNG) and the
splash picture of a terminal session (5448, 511 x 385, 24-bit BMP)."""
import math
import os
import struct
import subprocess
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "tandor2", "resources")
LIBRARY = os.path.join(os.path.dirname(__file__), "..", "pelmarlib", "resources")


def png(path, w, h, pixel):
    # pixel answers (r, g, b, a).
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def jpeg(path, w, h, pixel):
    ppm = b"P6 %d %d 255\n" % (w, h) + b"".join(bytes(pixel(x, y)) for y in range(h) for x in range(w))
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(ppm)
        f.flush()
        with open(path, "wb") as out:
            subprocess.run(["pnmtojpeg", "--quality=92", f.name], stdout=out, check=True)


def bmp(path, w, h, pixel):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(h)):  # bottom-up
        line = b"".join(bytes((pb, pg, pr)) for pr, pg, pb in (pixel(x, y) for x in range(w)))
        rows += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def info_bar(x, y):
    # A deep blue that lightens a little downward and toward the right, dark enough everywhere for
    # the bar's white texts; the bar copies its top-left part, so it looks the same on narrow and
    # wide bars.
    top, bottom = (24, 52, 112), (44, 82, 150)
    base = mix(top, bottom, y / 599)
    return mix(base, (62, 100, 168), x / 400)


# The program's name in a simple geometric sans: each letter is a list of strokes in units of the
# x-height, ("l", x0, y0, x1, y1) a line and ("a", cx, cy, r, from, to) an arc (degrees, y up).
LETTERS = {
    "T": (0.95, [("l", 0.0, 1.45, 0.95, 1.45), ("l", 0.475, 1.45, 0.475, 0.0)]),
    "a": (0.95, [("a", 0.43, 0.5, 0.43, 0, 360), ("l", 0.86, 1.0, 0.86, 0.0)]),
    "n": (0.9, [("l", 0.0, 1.0, 0.0, 0.0), ("a", 0.42, 0.55, 0.42, 0, 180), ("l", 0.84, 0.55, 0.84, 0.0)]),
    "d": (0.95, [("a", 0.43, 0.5, 0.43, 0, 360), ("l", 0.86, 1.45, 0.86, 0.0)]),
    "o": (0.9, [("a", 0.45, 0.5, 0.45, 0, 360)]),
    "r": (0.6, [("l", 0.0, 1.0, 0.0, 0.0), ("a", 0.42, 0.55, 0.42, 90, 180)]),
    "2": (0.9, [("a", 0.42, 1.05, 0.4, -40, 180), ("l", 0.727, 0.793, 0.0, 0.0), ("l", 0.0, 0.0, 0.86, 0.0)]),
}


def stroke_distance(stroke, px, py):
    if stroke[0] == "l":
        _, x0, y0, x1, y1 = stroke
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - x0 - t * dx, py - y0 - t * dy)
    _, cx, cy, r, a0, a1 = stroke
    angle = math.degrees(math.atan2(py - cy, px - cx))
    span = (a1 - a0) % 360 or 360
    if (angle - a0) % 360 <= span:
        return abs(math.hypot(px - cx, py - cy) - r)
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (a0, a1)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def text_strokes(text, gap):
    strokes, x = [], 0.0
    for ch in text:
        width, parts = LETTERS[ch]
        for s in parts:
            if s[0] == "l":
                strokes.append(("l", s[1] + x, s[2], s[3] + x, s[4]))
            else:
                strokes.append(("a", s[1] + x, s[2], s[3], s[4], s[5]))
        x += width + gap
    return strokes, x - gap


BANNER_W, BANNER_H = 418, 58  # the banner static at the dialog font's units
XH = 20.0  # x-height in pixels
STROKES, TEXT_W = text_strokes("Tandor2", 0.3)
HALF = 0.16  # half the stroke width, in x-heights
LEFT, BASE = 18.0, 41.0  # where the name starts and its base line


def banner(x, y):
    # Deep blue, lighter to the right, with a thin light rule under the name.
    back = mix((28, 64, 118), (72, 118, 176), x / (BANNER_W - 1))
    back = mix(back, (18, 44, 86), (y - BANNER_H + 8) / 8) if y > BANNER_H - 8 else back
    if y == BANNER_H - 9 and x >= LEFT:
        back = mix(back, (170, 196, 228), 0.6 * (1 - (x - LEFT) / (BANNER_W - LEFT)))
    px, py = (x + 0.5 - LEFT) / XH, (BASE - y - 0.5) / XH
    if -0.5 <= px <= TEXT_W + 0.5 and -0.5 <= py <= 2.0:
        d = min(stroke_distance(s, px, py) for s in STROKES) - HALF
        back = mix(back, (255, 255, 255), 0.5 - d * XH)  # one pixel of soft edge
    return back


def name_coverage(strokes, xh, half, left, base):
    # How much of the pixel (x, y) the name written with these strokes covers, 0 to 1.
    def cover(x, y):
        px, py = (x + 0.5 - left) / xh, (base - y - 0.5) / xh
        if not (-0.5 <= py <= 2.0):
            return 0.0
        d = min(stroke_distance(s, px, py) for s in strokes) - half
        return min(max(0.5 - d * xh, 0.0), 1.0)

    return cover


def welcome_background(x, y):
    # Almost white at the top left, a light blue-grey toward the bottom right, behind the page's text.
    t = (x / 1023 * 0.4 + y / 767 * 0.6)
    return mix((252, 253, 255), (214, 226, 240), t * t)


CORNER_W, CORNER_H = 96, 30  # small enough to stay clear of the address above it in a narrow window
CORNER = name_coverage(text_strokes("Tandor2", 0.3)[0], 10.0, 0.16, 3.0, 25.0)


def corner(x, y):
    # The program's name, faint, over the background's lower right corner.
    return (120, 150, 190, round(110 * CORNER(x, y)))


PRODUCT = name_coverage(text_strokes("Tandor2", 0.3)[0], 14.0, 0.16, 36.0, 36.0)


def product_logo(x, y):
    # The product: a blue tile with the lines of a register on it, and the name beside it.
    if 4 <= x < 30 and 10 <= y < 36:
        ruled = 9 <= x <= 24 and y in (16, 17, 22, 23, 28, 29) and not (x > 19 and y > 27)
        return (255, 255, 255, 255) if ruled else (38, 102, 184, 255)
    return (38, 102, 184, round(255 * PRODUCT(x, y)))


def organisation_logo(x, y):
    # The programme: a green disc with a white cross of care, inside a ring; 44 x 44.
    cx = cy = 21.5
    r = math.hypot(x - cx, y - cy)
    edge = lambda d: min(max(d, 0.0), 1.0)
    ring = edge(1.5 - abs(r - 19))
    disc = edge(16 - r)
    cross = (abs(x - cx) <= 3.5 and abs(y - cy) <= 10) or (abs(y - cy) <= 3.5 and abs(x - cx) <= 10)
    if disc > 0 and cross:
        return (255, 255, 255, 255)
    if disc > 0:
        return (40, 150, 110, round(255 * disc))
    return (40, 150, 110, round(255 * ring))


SPLASH_W, SPLASH_H = 520, 330
SPLASH_NAME = name_coverage(STROKES, 40.0, 0.15, 140.0, 180.0)


def splash(x, y):
    # The start-up picture: a deep blue band on the left, the program's name large on a calm light
    # ground, and the start-up messages written below it (the program's rectangle 140-480 x 230-310).
    if x < 110:
        return mix((28, 64, 118), (52, 98, 160), y / (SPLASH_H - 1))
    if x < 114:
        return (170, 196, 228)
    back = mix((248, 250, 253), (218, 229, 242), (y / (SPLASH_H - 1)) ** 1.5)
    if x in (SPLASH_W - 1,) or y in (0, SPLASH_H - 1):
        return (120, 140, 170)
    if y == 205 and 140 <= x <= 480:
        back = mix(back, (38, 102, 184), 0.7 * (1 - (x - 140) / 340))
    return mix(back, (28, 64, 118), SPLASH_NAME(x, y))


def about_background(x, y):
    # The About box's ground: the splash's light blue, calmer, lightening toward the top left where
    # the texts are.
    t = (x / 639 + y / 519) / 2
    return mix((250, 251, 253), (222, 231, 243), t ** 1.4)


TERMINAL_W, TERMINAL_H = 511, 385


def terminal_splash(x, y):
    # The start-up picture away from the console: the splash's calm light ground for the title the
    # window writes at the top left (10-400 x 10-100) and the start-up messages below it, a rule
    # under the title, and a deep blue band along the bottom; no name, since the title names it.
    if x in (0, TERMINAL_W - 1) or y in (0, TERMINAL_H - 1):
        return (120, 140, 170)
    if y >= TERMINAL_H - 34:
        return mix((28, 64, 118), (52, 98, 160), x / (TERMINAL_W - 1))
    if y == TERMINAL_H - 35:
        return (170, 196, 228)
    back = mix((250, 251, 253), (218, 229, 242), ((x / TERMINAL_W + y / TERMINAL_H) / 2) ** 1.4)
    if y == 106 and 10 <= x <= 400:
        back = mix(back, (38, 102, 184), 0.7 * (1 - (x - 10) / 390))
    return back


def separator(x, y):
    # A thin grey line that fades out at both ends; the welcome page stretches it to the links' height.
    t = min(y, 63 - y) / 16
    return (150, 160, 176, round(255 * min(t, 1.0)))


if __name__ == "__main__":
    bmp(os.path.join(OUT, "InfoBar.bmp"), 128, 600, info_bar)
    bmp(os.path.join(OUT, "LoginBanner.bmp"), BANNER_W, BANNER_H, banner)
    bmp(os.path.join(OUT, "Splash.bmp"), SPLASH_W, SPLASH_H, splash)
    bmp(os.path.join(OUT, "AboutBackground.bmp"), 640, 520, about_background)
    jpeg(os.path.join(OUT, "WelcomeBackground.jpg"), 1024, 768, welcome_background)
    png(os.path.join(OUT, "WelcomeCorner.png"), CORNER_W, CORNER_H, corner)
    png(os.path.join(OUT, "OrganisationLogo.png"), 44, 44, organisation_logo)
    png(os.path.join(OUT, "ProductLogo.png"), 150, 44, product_logo)
    png(os.path.join(LIBRARY, "WelcomeSeparator.png"), 1, 64, separator)
    bmp(os.path.join(LIBRARY, "TerminalSplash.bmp"), TERMINAL_W, TERMINAL_H, terminal_splash)
