#!/usr/bin/env python3
"""Draws the game's own images and sounds into assets/ (python3's standard library only).

Run from anywhere: python3 scripts/gen_assets.py
A file is rewritten only when its bytes change, so running it again leaves the data build with
nothing to do. --root DIR writes below DIR instead of this script's tree (the stale-art check
compares there).
"""
import argparse
import math
import random
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


class Image:
    """RGBA pixels, not premultiplied, rows from the top."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def blend(self, x, y, c):
        """Source-over of a colour with alpha 0..255."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        d = self.px[y * self.w + x]
        sa = c[3] / 255.0
        da = d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            self.px[y * self.w + x] = [0, 0, 0, 0]
            return
        out = [int(round((c[i] * sa + d[i] * da * (1 - sa)) / oa)) for i in range(3)]
        self.px[y * self.w + x] = out + [int(round(oa * 255))]

    def fill_rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, c)

    def fill_ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.blend(x, y, c)

    def fill_polygon(self, pts, c):
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.blend(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.blend(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(bytes(self.px[y * self.w + x]))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


# In-world art (ship pieces, shots, effects) is laid out on a grid of cells, a block being 40 cells
# across, and drawn CELL pixels to the cell: a sprite is drawn one pixel to the design unit, so a
# block comes out 100 x 100, its size in the level. The start screen's pictures are drawn pixel
# by pixel.
CELL = 2.5


class Canvas:
    """An image laid out in cells: every position and size given to it is in cells. w and h are
    its size in pixels."""

    def __init__(self, cw, ch):
        self.img = Image(int(round(cw * CELL)), int(round(ch * CELL)))
        self.w, self.h = self.img.w, self.img.h

    @staticmethod
    def _px(v):
        return int(round(v * CELL))

    def fill_rect(self, x0, y0, x1, y1, c):
        self.img.fill_rect(self._px(x0), self._px(y0), self._px(x1), self._px(y1), c)

    def fill_ellipse(self, cx, cy, rx, ry, c):
        self.img.fill_ellipse(cx * CELL, cy * CELL, rx * CELL, ry * CELL, c)

    def fill_polygon(self, pts, c):
        self.img.fill_polygon([(x * CELL, y * CELL) for x, y in pts], c)

    def line(self, x0, y0, x1, y1, c):
        """A stroke one cell wide through the middles of the cells at both ends."""
        ax, ay, bx, by = (x0 + 0.5) * CELL, (y0 + 0.5) * CELL, (x1 + 0.5) * CELL, (y1 + 0.5) * CELL
        dx, dy = bx - ax, by - ay
        n = math.hypot(dx, dy)
        ux, uy = (dx / n, dy / n) if n > 0 else (1.0, 0.0)
        h = CELL / 2.0
        ax, ay, bx, by = ax - ux * h, ay - uy * h, bx + ux * h, by + uy * h
        px, py = -uy * h, ux * h
        self.img.fill_polygon([(ax + px, ay + py), (bx + px, by + py), (bx - px, by - py), (ax - px, ay - py)], c)

    def set(self, x, y, c):
        for py in range(self._px(y), self._px(y + 1)):
            for px in range(self._px(x), self._px(x + 1)):
                self.img.set(px, py, c)

    def png(self):
        return self.img.png()


# A 5 x 7 block font for the title, one string of 35 cells per letter.
FONT = {
    "H": "10001" "10001" "10001" "11111" "10001" "10001" "10001",
    "A": "01110" "10001" "10001" "11111" "10001" "10001" "10001",
    "L": "10000" "10000" "10000" "10000" "10000" "10000" "11111",
    "V": "10001" "10001" "10001" "10001" "10001" "01010" "00100",
    "O": "01110" "10001" "10001" "10001" "10001" "10001" "01110",
    "R": "11110" "10001" "10001" "11110" "10100" "10010" "10001",
    "E": "11111" "10000" "10000" "11110" "10000" "10000" "11111",
    "N": "10001" "11001" "10101" "10011" "10001" "10001" "10001",
}


def title():
    text, cell, gap, pad = "HALVOREEN", 8, 2, 8
    w = pad * 2 + len(text) * (5 + gap) * cell - gap * cell
    h = pad * 2 + 7 * cell
    img = Image(w, h)
    # The outline first, then the letters over it.
    for layer, grow, colour in ((0, 3, (40, 24, 12, 255)), (1, 0, None)):
        for i, ch in enumerate(text):
            bits = FONT[ch]
            ox = pad + i * (5 + gap) * cell
            for r in range(7):
                for col in range(5):
                    if bits[r * 5 + col] != "1":
                        continue
                    x0, y0 = ox + col * cell, pad + r * cell
                    if colour:
                        img.fill_rect(x0 - grow, y0 - grow, x0 + cell + grow, y0 + cell + grow, colour)
                    else:
                        for y in range(y0, y0 + cell):
                            t = (y - pad) / (7 * cell)
                            c = (int(250 - 40 * t), int(210 - 90 * t), int(90 - 60 * t), 255)
                            img.fill_rect(x0, y, x0 + cell, y + 1, c)
    return img


def sky():
    img = Image(256, 144)
    for y in range(img.h):
        t = y / (img.h - 1)
        c = (int(70 + 150 * t), int(120 + 100 * t), int(200 + 30 * t), 255)
        img.fill_rect(0, y, img.w, y + 1, c)
    return img


def ship():
    img = Image(160, 112)
    # Balloon, ropes, then the hull with its planks and portholes.
    img.fill_ellipse(80, 30, 44, 28, (200, 60, 50, 255))
    img.fill_ellipse(70, 22, 16, 10, (235, 120, 100, 255))
    for x0, x1 in ((44, 30), (80, 80), (116, 130)):
        img.line(x0, 50, x1, 72, (60, 40, 25, 255))
    img.fill_polygon([(10, 72), (150, 72), (132, 104), (28, 104)], (120, 75, 40, 255))
    for y in (80, 88, 96):
        img.line(18, y, 142, y, (90, 55, 28, 255))
    for cx in (50, 80, 110):
        img.fill_ellipse(cx, 84, 5, 5, (235, 225, 170, 255))
    return img


def cloud():
    img = Image(96, 48)
    for cx, cy, rx, ry in ((30, 30, 22, 14), (52, 22, 24, 18), (72, 32, 20, 12)):
        img.fill_ellipse(cx, cy, rx, ry, (255, 255, 255, 220))
    return img


def sun():
    img = Image(48, 48)
    img.fill_ellipse(24, 24, 23, 23, (255, 200, 60, 90))
    img.fill_ellipse(24, 24, 16, 16, (255, 225, 90, 255))
    return img


def flag(phase):
    """A pennant on a pole; phase None is the still flag."""
    img = Image(32, 24)
    img.fill_rect(2, 0, 4, 24, (70, 50, 30, 255))
    for x in range(4, 30):
        t = (x - 4) / 26
        wave_y = 0 if phase is None else 2.5 * math.sin(phase * math.pi / 2 + t * 2 * math.pi) * t
        half = 7 * (1 - t) + 1
        mid = 8 + wave_y
        for y in range(int(mid - half), int(mid + half) + 1):
            img.blend(x, y, (40, 110, 200, 255))
    return img


def soft_disc(size, rgb, alpha_at):
    """A disc of one colour whose alpha is alpha_at(d), d being 0 at the centre and 1 at the rim."""
    img = Image(size, size)
    r = size / 2
    for y in range(img.h):
        for x in range(img.w):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r) / r
            if d < 1:
                img.set(x, y, rgb + (int(round(alpha_at(d))),))
    return img


def spark():
    """A soft white dot for particles: opaque core, alpha falling off to the rim."""
    return soft_disc(int(16 * CELL), (255, 255, 255), lambda d: 255 * (1 - d * d))


def beam_line():
    """A line to stretch between two points: white, bright along its middle row, soft edges."""
    img = Image(16, 8)
    for y in range(img.h):
        t = abs(y + 0.5 - 4) / 4
        img.fill_rect(0, y, img.w, y + 1, (255, 255, 255, int(round(255 * (1 - t * t)))))
    return img


def block(face, edge, grain):
    """A 40 x 40 ship block: a bevelled plate with a grain pattern of its material."""
    img = Canvas(40, 40)
    img.fill_rect(0, 0, 40, 40, edge)
    img.fill_rect(3, 3, 37, 37, face)
    for i, y in enumerate(range(7, 36, 7)):
        img.line(5, y + (i % 2), 34, y - (i % 2), grain)
    for cx, cy in ((6, 6), (33, 6), (6, 33), (33, 33)):
        img.fill_ellipse(cx + 0.5, cy + 0.5, 1.6, 1.6, edge)
    return img


def rivet(colour, ring):
    """A weld rivet (or a peg's hub) 12 x 12."""
    img = Canvas(12, 12)
    img.fill_ellipse(6, 6, 5.5, 5.5, ring)
    img.fill_ellipse(6, 6, 3.5, 3.5, colour)
    img.fill_ellipse(5, 5, 1.2, 1.2, (255, 255, 255, 150))
    return img


def hull():
    """The hull that spreads its hits over the pieces welded to it: a framed, cross-braced plate."""
    img = block((120, 90, 60, 255), (60, 40, 25, 255), (100, 72, 45, 255))
    img.line(4, 4, 35, 35, (70, 48, 30, 255))
    img.line(4, 35, 35, 4, (70, 48, 30, 255))
    img.fill_ellipse(20, 20, 5, 5, (200, 170, 60, 255))
    return img


def root():
    """The ship's victory piece: an armoured plate around a glowing core."""
    img = block((90, 96, 110, 255), (40, 44, 55, 255), (75, 80, 95, 255))
    img.fill_ellipse(20, 20, 11, 11, (40, 44, 55, 255))
    img.fill_ellipse(20, 20, 8.5, 8.5, (230, 80, 40, 255))
    img.fill_ellipse(20, 20, 5, 5, (255, 190, 90, 255))
    img.fill_ellipse(18, 18, 1.8, 1.8, (255, 250, 220, 230))
    return img


def wheel():
    """A wheel 40 x 40: a tyre round a spoked rim."""
    img = Canvas(40, 40)
    img.fill_ellipse(20, 20, 19.5, 19.5, (45, 40, 38, 255))
    img.fill_ellipse(20, 20, 14, 14, (150, 120, 80, 255))
    for x0, y0, x1, y1 in ((8, 20, 32, 20), (20, 8, 20, 32), (11, 11, 29, 29), (11, 29, 29, 11)):
        img.line(x0, y0, x1, y1, (95, 70, 40, 255))
    img.fill_ellipse(20, 20, 4, 4, (200, 170, 60, 255))
    return img


def balloon_mount(opening=None):
    """The balloon mount: a plate with the hook the rope is tied to. With opening (0 to 1) its two
    hatch doors slide apart over the hook, as it does before letting the balloon up."""
    img = block((120, 140, 120, 255), (60, 75, 60, 255), (100, 120, 100, 255))
    img.fill_ellipse(20, 9, 5, 5, (60, 75, 60, 255))
    img.fill_ellipse(20, 9, 2.5, 2.5, (200, 170, 60, 255))
    if opening is not None:
        gap = int(round(opening * 10))
        img.fill_rect(10, 3, 20 - gap // 2, 15, (80, 95, 80, 255))
        img.fill_rect(20 + (gap + 1) // 2, 3, 30, 15, (80, 95, 80, 255))
    return img


def balloon():
    """A gas balloon 48 x 56 with a shine and a knot at the bottom."""
    img = Canvas(48, 56)
    img.fill_ellipse(24, 24, 23, 23.5, (150, 30, 35, 255))
    img.fill_ellipse(24, 23, 20.5, 21, (215, 60, 55, 255))
    img.fill_ellipse(16, 14, 5, 7, (255, 190, 180, 170))
    img.fill_polygon([(20, 46), (28, 46), (24, 54)], (150, 30, 35, 255))
    return img


def shard():
    """A splinter of a broken piece, 16 x 16, flown off as debris."""
    img = Canvas(16, 16)
    img.fill_polygon([(1, 3), (12, 0), (15, 9), (6, 15)], (95, 90, 85, 255))
    img.fill_polygon([(3, 4), (11, 2), (13, 8), (7, 12)], (140, 135, 128, 255))
    img.line(4, 5, 11, 10, (70, 66, 62, 255))
    return img


def smoke():
    """A soft grey cloud for the smoke of a dying piece: alpha falling off to the rim."""
    return soft_disc(int(32 * CELL), (200, 200, 200), lambda d: 190 * (1 - d) * (1 - d))


def ice_block():
    """A shard of ice shown on a frozen piece."""
    img = Canvas(16, 16)
    img.fill_polygon([(8, 0), (15, 6), (12, 15), (3, 15), (0, 6)], (190, 230, 255, 210))
    img.fill_polygon([(8, 2), (12, 6), (8, 9), (4, 6)], (240, 250, 255, 230))
    return img


def dust(frame, frames, size, colour):
    """One frame of a dust puff size cells wide that swells and fades; the last frame is empty."""
    size = int(size * CELL)
    img = Image(size, size // 2)
    t = frame / (frames - 1)
    alpha = int(colour[3] * (1 - t))
    if alpha > 0:
        for cx, cy, r in ((0.3, 0.65, 0.18), (0.5, 0.55, 0.24), (0.7, 0.65, 0.18)):
            rr = size * r * (0.6 + 0.6 * t)
            img.fill_ellipse(size * cx, size / 2 * cy, rr, rr * 0.6, colour[:3] + (alpha,))
    return img


def gun_mount():
    """The block a gun stands on: a riveted plate with the turret ring the barrel turns in."""
    img = block((110, 115, 100, 255), (55, 58, 50, 255), (95, 100, 86, 255))
    img.fill_ellipse(20, 20, 13, 13, (45, 48, 42, 255))
    img.fill_ellipse(20, 20, 10.5, 10.5, (140, 145, 128, 255))
    img.fill_ellipse(20, 20, 4, 4, (60, 62, 55, 255))
    return img


def rifle_mount():
    """The rifle's block: the gun mount in blued steel with a narrow sighting slot across its ring."""
    img = block((95, 105, 125, 255), (45, 50, 65, 255), (80, 90, 110, 255))
    img.fill_ellipse(20, 20, 13, 13, (35, 38, 50, 255))
    img.fill_ellipse(20, 20, 10.5, 10.5, (120, 132, 155, 255))
    img.fill_rect(9, 19, 31, 21, (40, 44, 58, 255))
    img.fill_ellipse(20, 20, 3, 3, (200, 60, 50, 255))
    return img


def bullet(core, glow):
    """A fast shell, 10 x 10 cells: a hot core in a soft glow."""
    img = soft_disc(int(10 * CELL), glow, lambda d: 255 * max(0.0, 1.0 - d) ** 1.5)
    img.fill_ellipse(5 * CELL, 5 * CELL, 2 * CELL, 2 * CELL, core)
    return img


BARREL_W, BARREL_H, BARREL_PIVOT = 48, 16, 8


def barrel(recoil=0.0, flash=0.0):
    """The barrel, 48 x 16, pivot 8 px from its breech end; recoil pulls the tube back towards the
    pivot and flash (0..1) draws the muzzle blast at its mouth."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    back = int(round(recoil))
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (60, 62, 55, 255))
    img.fill_ellipse(BARREL_PIVOT, cy, 4.5, 4.5, (120, 124, 110, 255))
    x0, x1 = BARREL_PIVOT + 2 - back, 40 - back
    img.fill_rect(x0, int(cy) - 3, x1, int(cy) + 3, (70, 74, 66, 255))
    img.fill_rect(x0, int(cy) - 2, x1, int(cy) - 1, (150, 155, 140, 255))
    img.fill_rect(x1 - 4, int(cy) - 4, x1, int(cy) + 4, (50, 52, 46, 255))
    if flash > 0:
        r = 6 * flash
        img.fill_ellipse(x1 + r * 0.8, cy, r, r * 0.7, (255, 170, 60, int(220 * flash)))
        img.fill_ellipse(x1 + r * 0.6, cy, r * 0.55, r * 0.4, (255, 245, 200, int(255 * flash)))
    return img


BARREL_FIRE = ((3, 1.0), (2, 0.6), (1, 0.25), (0, 0.0))


def barrel_config():
    return ("<settings>\n    <registrationPoint>%f, %f</registrationPoint>\n</settings>\n"
            % (BARREL_PIVOT * CELL, BARREL_H * CELL / 2.0)).encode()


def centred_config(img):
    return ("<settings>\n    <registrationPoint>%f, %f</registrationPoint>\n</settings>\n"
            % (img.w / 2.0, img.h / 2.0)).encode()


CHAIR_W, CHAIR_H, CHAIR_SEAT = 16, 16, (8, 8)


def chair():
    """The gunner's chair, 16 x 16, facing right: a backrest on the left, the seat plank and a
    pedestal; registered at the middle of the seat's top."""
    img = Canvas(CHAIR_W, CHAIR_H)
    wood, dark = (120, 85, 50, 255), (70, 48, 28, 255)
    img.fill_rect(1, 0, 4, 10, dark)
    img.fill_rect(2, 1, 3, 9, wood)
    img.fill_rect(1, 8, 15, 11, dark)
    img.fill_rect(2, 8, 14, 10, wood)
    img.fill_rect(7, 11, 10, 15, dark)
    img.fill_rect(4, 14, 13, 16, dark)
    return img


CREW_W, CREW_H, CREW_HIP = 24, 36, (9, 28)
SKIN, UNIFORM, UNIFORM_DARK, CAP, BOOT = ((235, 190, 150, 255), (60, 90, 160, 255), (40, 60, 110, 255),
                                          (150, 40, 40, 255), (45, 35, 30, 255))


def crewman(pose="sit", step=0):
    """A seated crew man, 24 x 36, facing right, registered at his hip. Poses: "sit" (step 1
    breathes in, one pixel lower), "hit" (steps 0 to 2: thrown back, arms over his face, coming
    up again) and "surrender" (both arms up, a white rag waving between steps 0 and 1)."""
    img = Canvas(CREW_W, CREW_H)
    lean = {"sit": 0, "hit": (-3, -2, -1)[min(step, 2)], "surrender": 0}[pose]
    drop = 1 if pose == "sit" and step == 1 else 0
    hx, hy = CREW_HIP
    # Legs: the thigh along the seat, the shin down to the boot.
    img.fill_rect(hx - 2, hy - 1, hx + 6, hy + 2, UNIFORM_DARK)
    img.fill_rect(hx + 4, hy + 1, hx + 7, hy + 6, UNIFORM_DARK)
    img.fill_rect(hx + 4, hy + 6, hx + 9, hy + 8, BOOT)
    # Torso, leaning back when hit.
    top = hy - 10 + drop
    img.fill_polygon([(hx - 3, hy), (hx + 3, hy), (hx + 3 + lean, top), (hx - 3 + lean, top)], UNIFORM)
    cx, cy = hx + 1 + lean, top - 4
    shoulder = (hx + lean, top + 2)
    if pose == "surrender":
        # Both hands up, behind the head; the right one holds a white rag on a stick.
        for sx, hand in ((-3, (cx - 5, cy - 8)), (3, (cx + 5, cy - 8))):
            img.line(shoulder[0] + sx, shoulder[1], hand[0], hand[1], UNIFORM_DARK)
            img.fill_ellipse(hand[0] + 0.5, hand[1] + 0.5, 1.5, 1.5, SKIN)
        fx, fy = cx + 5, cy - 9
        img.line(fx, fy + 2, fx, fy - 5, (110, 80, 45, 255))
        wave_dy = 1 if step == 1 else 0
        img.fill_polygon([(fx + 1, fy - 5), (fx + 7, fy - 5 + wave_dy), (fx + 7, fy - 1 + wave_dy), (fx + 1, fy - 1)],
                         (245, 245, 240, 255))
    # Head with a cap.
    img.fill_ellipse(cx, cy, 4, 4, SKIN)
    img.fill_rect(int(cx - 4), int(cy - 4), int(cx + 4), int(cy - 1), CAP)
    img.fill_rect(int(cx + 2), int(cy - 2), int(cx + 6), int(cy - 1), CAP)
    img.set(int(cx + 2), int(cy), (30, 30, 30, 255))
    if pose == "sit":
        # Working the gun: the arm reaches forward to the controls.
        img.line(shoulder[0], shoulder[1], hx + 6, hy - 4 + drop, UNIFORM_DARK)
        img.line(shoulder[0] + 1, shoulder[1], hx + 7, hy - 4 + drop, UNIFORM_DARK)
        img.fill_ellipse(hx + 7.5, hy - 3.5 + drop, 1.5, 1.5, SKIN)
    elif pose == "hit":
        # Arms thrown up over the face.
        for dx in (0, 1):
            img.line(shoulder[0] + dx, shoulder[1], cx + 3 + dx, cy - 1, UNIFORM_DARK)
        img.fill_ellipse(cx + 4, cy - 1, 1.5, 1.5, SKIN)
    return img


def registered_config(point):
    """The settings of a sprite registered at a point given in cells."""
    return ("<settings>\n    <registrationPoint>%f, %f</registrationPoint>\n</settings>\n"
            % (point[0] * CELL, point[1] * CELL)).encode()


CREW_ANIMS = (("sit", 2, 2, True), ("hit", 3, 10, False), ("surrender", 2, 4, True))


def crew_assets(changed):
    """The chair and the crew man with his frames, each registered where it sits."""
    files = {"ship/chair.png": chair().png(), "ship/chair.png.xml": registered_config(CHAIR_SEAT),
             "ship/crew/crewman.png": crewman().png(), "ship/crew/crewman.png.xml": registered_config(CREW_HIP)}
    for anim, frames, rate, loop in CREW_ANIMS:
        for i in range(frames):
            files["ship/crew/crewman_%s_%d.png" % (anim, i)] = crewman(anim, i).png()
        files["ship/crew/crewman_%s.xml" % anim] = (
            "<settings>\n    <frameRate>%d</frameRate>\n    <loop>%s</loop>\n</settings>\n"
            % (rate, "true" if loop else "false")).encode()
    for rel, data in sorted(files.items()):
        if write_if_changed(os.path.join(ASSETS, rel), data):
            changed.append(rel)


def write_wav(rel, samples, rate=22050):
    """16-bit mono .wav of integer samples."""
    frames = bytearray()
    for v in samples:
        frames += struct.pack("<h", max(-32767, min(32767, v)))
    path = os.path.join(ASSETS, rel)
    tmp = path + ".part"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    with open(tmp, "rb") as f:
        data = f.read()
    os.remove(tmp)
    return write_if_changed(path, data)


def bump_wav(rel, freq, length, noise):
    """A thud: a falling low tone with a burst of noise, from our seeded generator."""
    rate = 22050
    n = int(rate * length)
    seed = 12345
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        env = math.exp(-i / (rate * length / 5.0))
        tone = math.sin(2 * math.pi * freq * (1 - 0.4 * i / n) * i / rate)
        samples.append(int(26000 * env * ((1 - noise) * tone + noise * white)))
    return write_wav(rel, samples, rate)


def crack_wav(rel, length, seed):
    """A piece breaking: a sharp crack of noise over a short wooden knock."""
    rate = 22050
    n = int(rate * length)
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        crack = math.exp(-i / (rate * 0.02)) * white
        knock = math.exp(-i / (rate * length / 4.0)) * math.sin(2 * math.pi * 180 * i / rate)
        samples.append(int(24000 * (0.7 * crack + 0.4 * knock)))
    return write_wav(rel, samples, rate)


def boom_wav(rel, length):
    """The killing blow: a deep falling boom with a rumble of filtered noise."""
    rate = 22050
    n = int(rate * length)
    seed = 777
    low = 0.0
    samples = []
    phase = 0.0
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        low += 0.04 * (white - low)
        t = i / float(n)
        phase += 2 * math.pi * (70 - 40 * t) / rate
        env = math.exp(-i / (rate * length / 4.0)) * min(1.0, i / (rate * 0.005))
        samples.append(int(30000 * env * (0.6 * math.sin(phase) + 2.5 * low)))
    return write_wav(rel, samples, rate)


def shot_wav(rel, length, seed, tone, bright):
    """A gunshot or a bullet's strike: a sharp burst of noise, brighter or duller, over a short
    falling tone."""
    rate = 22050
    n = int(rate * length)
    low = 0.0
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        low += bright * (white - low)
        env = math.exp(-i / (rate * length / 6.0)) * min(1.0, i / (rate * 0.001))
        body = math.sin(2 * math.pi * tone * (1 - 0.5 * i / n) * i / rate)
        samples.append(int(26000 * env * (0.8 * low / max(bright, 0.05) ** 0.5 + 0.3 * body)))
    return write_wav(rel, samples, rate)


def click_wav():
    rate, n = 22050, 1100
    samples = [int(12000 * math.exp(-i / 180.0) * math.sin(2 * math.pi * 1400 * i / rate)) for i in range(n)]
    return write_wav(os.path.join("sfx", "uiClick.wav"), samples, rate)


def button_press_wav():
    # Two short falling blips: a soft, dry press.
    rate, n = 22050, 2600
    samples = []
    for i in range(n):
        t = i / rate
        first = math.exp(-i / 240.0) * math.sin(2 * math.pi * 900 * t)
        j = i - 900
        second = math.exp(-j / 300.0) * math.sin(2 * math.pi * 620 * t) if j >= 0 else 0.0
        samples.append(int(11000 * (first + 0.8 * second)))
    return write_wav(os.path.join("sfx", "buttonPress.wav"), samples, rate)


def blast_wav(rel, length, seed, pitch):
    """A charge going off: a sharp crack into a low rumble of filtered noise under a falling tone."""
    rate = 22050
    n = int(rate * length)
    low = 0.0
    phase = 0.0
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        low += 0.08 * (white - low)
        t = i / float(n)
        phase += 2 * math.pi * pitch * (1 - 0.6 * t) / rate
        crack = math.exp(-i / (rate * 0.015)) * white
        body = math.exp(-i / (rate * length / 5.0)) * min(1.0, i / (rate * 0.003))
        samples.append(int(28000 * (0.5 * crack + body * (0.5 * math.sin(phase) + 2.0 * low))))
    return write_wav(rel, samples, rate)


def cannon_fire_wav():
    """The cannon's shot: a short thump with a hollow ring of the barrel."""
    rate = 22050
    n = int(rate * 0.45)
    seed = 2024
    low = 0.0
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        low += 0.15 * (white - low)
        thump = math.exp(-i / (rate * 0.06)) * math.sin(2 * math.pi * 95 * i / rate)
        ring = math.exp(-i / (rate * 0.12)) * math.sin(2 * math.pi * 310 * i / rate)
        puff = math.exp(-i / (rate * 0.03)) * low
        samples.append(int(26000 * (0.8 * thump + 0.2 * ring + 1.6 * puff)))
    return write_wav(os.path.join("sfx", "cannonFire.wav"), samples, rate)


def damage_weak_wav():
    """A blow the material shrugs off: a dull, short clank with little body."""
    rate = 22050
    n = int(rate * 0.22)
    samples = []
    for i in range(n):
        env = math.exp(-i / (rate * 0.035))
        tone = 0.6 * math.sin(2 * math.pi * 520 * i / rate) + 0.4 * math.sin(2 * math.pi * 837 * i / rate)
        samples.append(int(14000 * env * tone))
    return write_wav(os.path.join("sfx", "damageWeak.wav"), samples, rate)


def whack_wav():
    """A menu part landing: a punchy low thump with a short bright slap of noise on top."""
    rate = 22050
    n = int(rate * 0.3)
    seed = 4711
    samples = []
    phase = 0.0
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        t = i / rate
        phase += 2 * math.pi * (150 - 260 * t) / rate
        body = math.exp(-t / 0.07) * math.sin(phase)
        slap = math.exp(-t / 0.012) * white
        samples.append(int(26000 * (0.8 * body + 0.45 * slap)))
    return write_wav(os.path.join("sfx", "menuWhack.wav"), samples, rate)


def mortar(recoil=0.0, smoke=0.0):
    """The time bomber's barrel: a short wide mortar tube on the barrel's pivot; a shot kicks it
    back and puffs grey smoke from its mouth."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    back = int(round(recoil))
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (60, 62, 55, 255))
    img.fill_ellipse(BARREL_PIVOT, cy, 4.5, 4.5, (120, 124, 110, 255))
    x0, x1 = BARREL_PIVOT + 2 - back, 34 - back
    img.fill_rect(x0, int(cy) - 5, x1, int(cy) + 5, (58, 50, 44, 255))
    img.fill_rect(x0, int(cy) - 4, x1, int(cy) - 2, (120, 104, 90, 255))
    img.fill_rect(x1 - 5, int(cy) - 6, x1, int(cy) + 6, (40, 36, 32, 255))
    if smoke > 0:
        img.fill_ellipse(x1 + 5, cy, 5 * smoke + 1, 4 * smoke + 1, (170, 170, 165, int(200 * smoke)))
    return img


def rocket_tube(flare=0.0):
    """The rocket launcher's barrel: an open tube with fins of a band; flare lights the exhaust at
    its breech when a rocket leaves."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (60, 62, 55, 255))
    img.fill_rect(BARREL_PIVOT - 2, int(cy) - 4, 42, int(cy) + 4, (92, 110, 70, 255))
    img.fill_rect(BARREL_PIVOT - 2, int(cy) - 3, 42, int(cy) - 2, (150, 170, 120, 255))
    for x in (16, 30):
        img.fill_rect(x, int(cy) - 5, x + 2, int(cy) + 5, (200, 180, 60, 255))
    img.fill_rect(40, int(cy) - 2, 42, int(cy) + 2, (25, 25, 25, 255))
    if flare > 0:
        img.fill_ellipse(3, cy, 3 * flare + 0.5, 3 * flare + 0.5, (255, 200, 90, int(230 * flare)))
    return img


def flamer_nozzle(frame=None):
    """The flamer's barrel: a fuel tank on the pivot and a long thin nozzle; frames of its
    burst draw a flickering tongue of flame at the mouth (None: unlit)."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7.5, 7.5, (150, 40, 30, 255))
    img.fill_ellipse(BARREL_PIVOT - 1.5, cy - 2, 2.5, 2, (230, 120, 100, 255))
    img.fill_rect(BARREL_PIVOT + 6, int(cy) - 2, 38, int(cy) + 2, (80, 80, 86, 255))
    img.fill_rect(34, int(cy) - 3, 38, int(cy) + 3, (50, 50, 54, 255))
    if frame is not None:
        reach = (6, 9, 7, 10)[frame % 4]
        img.fill_ellipse(38 + reach / 2, cy, reach / 2 + 1, 3 + (frame % 2), (255, 120, 30, 220))
        img.fill_ellipse(38 + reach / 3, cy, reach / 3 + 0.5, 1.5, (255, 240, 160, 255))
    return img


def time_bomb():
    """A round black bomb with a lit fuse."""
    img = Canvas(14, 14)
    img.fill_ellipse(6.5, 7.5, 6, 6, (30, 30, 34, 255))
    img.fill_ellipse(4.5, 5.5, 2, 1.5, (110, 110, 120, 255))
    img.fill_rect(9, 1, 11, 3, (150, 120, 80, 255))
    img.fill_ellipse(11.5, 1.5, 1.5, 1.5, (255, 200, 60, 255))
    return img


def rocket():
    """A rocket pointing along +x: a pale body, a red nose and dark fins."""
    img = Canvas(20, 8)
    img.fill_rect(3, 2, 15, 6, (220, 220, 210, 255))
    img.fill_polygon([(15, 2), (20, 4), (15, 6)], (200, 40, 30, 255))
    img.fill_rect(0, 0, 5, 2, (60, 60, 70, 255))
    img.fill_rect(0, 6, 5, 8, (60, 60, 70, 255))
    img.fill_rect(0, 3, 3, 5, (255, 180, 60, 255))
    return img


def flame():
    """One blob of burning fuel: a hot yellow core fading into orange."""
    n = int(12 * CELL)
    img = Image(n, n)
    r = n / 2.0
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r) / r
            if d < 1:
                red, green, blue = 255, int(230 - 150 * d), int(120 * (1 - d))
                img.set(x, y, (red, green, blue, int(255 * (1 - d * d))))
    return img


def whoosh_wav(rel, length, low, high, seed):
    """A launch: noise swept through a resonance from low to high, soft at both ends."""
    rate = 22050
    n = int(rate * length)
    samples = []
    band = 0.0
    prev = 0.0
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        t = i / float(n)
        k = 2 * math.pi * (low + (high - low) * t) / rate
        band += k * (white - band)
        hp = band - prev
        prev = band
        env = min(1.0, i / (rate * 0.01)) * (1 - t) ** 1.5
        samples.append(int(26000 * env * (0.7 * band + 2.0 * hp)))
    return write_wav(rel, samples, rate)


def thump_wav(rel, length, freq, seed):
    """A mortar's dull thump: a short falling tone under a puff of noise."""
    rate = 22050
    n = int(rate * length)
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        env = math.exp(-i / (rate * length / 5.0))
        tone = math.sin(2 * math.pi * freq * (1 - 0.5 * i / n) * i / rate)
        samples.append(int(28000 * env * (0.8 * tone + 0.3 * white * math.exp(-i / (rate * 0.03)))))
    return write_wav(rel, samples, rate)


def write_asset_set(images, centred, configs, sounds):
    """Writes images, images registered at their centre (with their settings), the other settings
    files and the sounds (each a path and a writer); returns the files written."""
    changed = []
    for rel, img in sorted(list(images.items()) + list(centred.items())):
        if write_if_changed(os.path.join(ASSETS, rel), img.png()):
            changed.append(rel)
    configs = dict(configs)
    configs.update({rel + ".xml": centred_config(img) for rel, img in centred.items()})
    for rel, data in sorted(configs.items()):
        if write_if_changed(os.path.join(ASSETS, rel), data):
            changed.append(rel)
    for rel, make in sounds:
        if make(rel):
            changed.append(rel)
    return changed


def write_weapon_kinds():
    """The art and sounds of the time bomber, the rocket launcher and the flamer and of what they
    shoot; returns the files written."""
    images = {
        "ship/mortar.png": mortar(),
        "ship/mortar_idle_0.png": mortar(),
        "ship/rocketTube.png": rocket_tube(),
        "ship/rocketTube_idle_0.png": rocket_tube(),
        "ship/flamerNozzle.png": flamer_nozzle(),
        "ship/flamerNozzle_idle_0.png": flamer_nozzle(),
    }
    for i, (recoil, smoke) in enumerate(((4, 1.0), (2, 0.6), (1, 0.3), (0, 0.0))):
        images["ship/mortar_fire_%d.png" % i] = mortar(recoil, smoke)
    for i, flare in enumerate((1.0, 0.5, 0.0)):
        images["ship/rocketTube_fire_%d.png" % i] = rocket_tube(flare)
    for i in range(4):
        images["ship/flamerNozzle_fire_%d.png" % i] = flamer_nozzle(i)
    centred = {"weapons/timeBomb.png": time_bomb(), "weapons/rocket.png": rocket(), "weapons/flame.png": flame()}
    configs = {}
    for name in ("mortar", "rocketTube", "flamerNozzle"):
        configs["ship/%s.png.xml" % name] = barrel_config()
        configs["ship/%s_idle.xml" % name] = b"<settings>\n    <frameRate>1</frameRate>\n    <loop>true</loop>\n</settings>\n"
    configs["ship/mortar_fire.xml"] = b"<settings>\n    <frameRate>16</frameRate>\n    <loop>false</loop>\n</settings>\n"
    configs["ship/rocketTube_fire.xml"] = b"<settings>\n    <frameRate>16</frameRate>\n    <loop>false</loop>\n</settings>\n"
    # The flamer plays its fire frames for as long as a burst lasts.
    configs["ship/flamerNozzle_fire.xml"] = b"<settings>\n    <frameRate>15</frameRate>\n    <loop>true</loop>\n</settings>\n"
    sounds = (
        ("sfx/timeBomberFire.wav", lambda rel: thump_wav(rel, 0.35, 110, 2718)),
        ("sfx/rocketFire.wav", lambda rel: whoosh_wav(rel, 0.6, 300, 2400, 3141)),
        ("sfx/flamerFire.wav", lambda rel: whoosh_wav(rel, 0.8, 900, 500, 1618)),
    )
    return write_asset_set(images, centred, configs, sounds)


def mirv_tube(flash=0.0):
    """The MIRV's barrel: a short fat launch tube with a banded muzzle; flash lights its mouth."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7.5, 7.5, (70, 60, 80, 255))
    img.fill_rect(BARREL_PIVOT - 1, int(cy) - 6, 36, int(cy) + 6, (110, 95, 130, 255))
    img.fill_rect(BARREL_PIVOT - 1, int(cy) - 5, 36, int(cy) - 3, (165, 150, 190, 255))
    img.fill_rect(32, int(cy) - 7, 37, int(cy) + 7, (200, 180, 60, 255))
    if flash > 0:
        img.fill_ellipse(39, cy, 4 * flash + 0.5, 5 * flash + 0.5, (255, 230, 150, int(240 * flash)))
    return img


def rapid_rifle_barrel(flash=0.0):
    """The rapid rifle's barrel: a slim ribbed barrel with a cooling jacket; flash at its mouth."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 6.5, 6.5, (45, 50, 62, 255))
    img.fill_rect(BARREL_PIVOT, int(cy) - 4, 28, int(cy) + 4, (75, 85, 105, 255))
    for x in range(BARREL_PIVOT + 3, 28, 4):
        img.fill_rect(x, int(cy) - 4, x + 1, int(cy) + 4, (40, 44, 58, 255))
    img.fill_rect(28, int(cy) - 2, 44, int(cy) + 2, (120, 132, 155, 255))
    if flash > 0:
        img.fill_ellipse(45, cy, 3 * flash + 0.5, 3 * flash + 0.5, (255, 240, 170, int(240 * flash)))
    return img


def mirv_canister():
    """The MIRV's canister, along +x: a finned drum with the noses of its sub-bullets showing."""
    img = Canvas(18, 12)
    img.fill_rect(3, 2, 15, 10, (150, 135, 170, 255))
    img.fill_rect(3, 2, 15, 4, (200, 190, 215, 255))
    for y in (3, 6, 9):
        img.fill_ellipse(16, y, 1.6, 1.2, (220, 60, 40, 255))
    img.fill_rect(0, 0, 4, 2, (60, 55, 70, 255))
    img.fill_rect(0, 10, 4, 12, (60, 55, 70, 255))
    return img


def write_mirv_and_rapid_rifle():
    """The art and sounds of the MIRV, its canister and sub-bullets, and the rapid rifle; returns
    the files written."""
    changed = []
    images = {
        "ship/mirvTube.png": mirv_tube(),
        "ship/mirvTube_idle_0.png": mirv_tube(),
        "ship/rapidRifleBarrel.png": rapid_rifle_barrel(),
        "ship/rapidRifleBarrel_idle_0.png": rapid_rifle_barrel(),
    }
    for i, flash in enumerate((1.0, 0.5, 0.0)):
        images["ship/mirvTube_fire_%d.png" % i] = mirv_tube(flash)
        images["ship/rapidRifleBarrel_fire_%d.png" % i] = rapid_rifle_barrel(flash)
    centred = {
        "weapons/mirvCanister.png": mirv_canister(),
        "weapons/subBullet.png": bullet((255, 235, 200, 255), (255, 120, 60)),
    }
    for rel, img in sorted(list(images.items()) + list(centred.items())):
        if write_if_changed(os.path.join(ASSETS, rel), img.png()):
            changed.append(rel)
    configs = {rel + ".xml": centred_config(img) for rel, img in centred.items()}
    for name in ("mirvTube", "rapidRifleBarrel"):
        configs["ship/%s.png.xml" % name] = barrel_config()
        configs["ship/%s_idle.xml" % name] = b"<settings>\n    <frameRate>1</frameRate>\n    <loop>true</loop>\n</settings>\n"
        configs["ship/%s_fire.xml" % name] = b"<settings>\n    <frameRate>16</frameRate>\n    <loop>false</loop>\n</settings>\n"
    for rel, data in sorted(configs.items()):
        if write_if_changed(os.path.join(ASSETS, rel), data):
            changed.append(rel)
    sounds = (
        ("sfx/mirvFire.wav", lambda rel: thump_wav(rel, 0.45, 90, 5309)),
        ("sfx/rapidRifleFire.wav", lambda rel: shot_wav(rel, 0.5, 7717, 260, 0.7)),
    )
    for rel, make in sounds:
        if make(rel):
            changed.append(rel)
    return changed


def saplin(pose=0.0, arms=0.0):
    """A small green creature: a round body, two eyes, legs tucked by pose (0 crouched, 1 spread)
    and arms raised by arms (0 down, 1 up)."""
    img = Canvas(18, 18)
    body = (70, 150, 60, 255)
    dark = (40, 90, 35, 255)
    spread = 2 + 4 * pose
    img.line(9, 12, 9 - spread, 17, dark)
    img.line(9, 12, 9 + spread, 17, dark)
    lift = 4 * arms
    img.line(4, 9, 1, 11 - lift * 2, dark)
    img.line(14, 9, 17, 11 - lift * 2, dark)
    img.fill_ellipse(9, 9, 6, 5.5, body)
    img.fill_ellipse(7, 7.5, 1.5, 1.5, (255, 255, 255, 255))
    img.fill_ellipse(11, 7.5, 1.5, 1.5, (255, 255, 255, 255))
    img.fill_ellipse(7.3, 7.8, 0.7, 0.7, (0, 0, 0, 255))
    img.fill_ellipse(11.3, 7.8, 0.7, 0.7, (0, 0, 0, 255))
    return img


def saplin_arm():
    """The sling arm of the saplin launcher, pointing along +x from its pivot."""
    img = Canvas(BARREL_W, BARREL_H)
    img.fill_rect(BARREL_PIVOT - 6, 5, BARREL_W - 8, 11, (120, 85, 50, 255))
    img.fill_rect(BARREL_W - 12, 2, BARREL_W - 2, 14, (90, 60, 35, 255))
    img.fill_ellipse(BARREL_PIVOT, BARREL_H / 2.0, 4, 4, (70, 70, 80, 255))
    return img


def write_saplins():
    """The saplin launcher's arm, the saplin's frames and its two sounds; returns the files
    written."""
    changed = []
    images = {"ship/saplinArm.png": saplin_arm(), "ship/saplinArm_idle_0.png": saplin_arm(),
              "weapons/saplin.png": saplin()}
    for i, pose in enumerate((0.0, 0.5, 1.0, 0.5)):
        images["weapons/saplin_leap_%d.png" % i] = saplin(pose, 0.5)
    # Six frames at twelve a second: each chunk of damage comes about every half second.
    for i, arms in enumerate((0.0, 0.5, 1.0, 1.0, 0.5, 0.0)):
        images["weapons/saplin_sabatoge_%d.png" % i] = saplin(0.3, arms)
    for i, arms in enumerate((1.0, 0.8)):
        images["weapons/saplin_grapplePull_%d.png" % i] = saplin(0.0, arms)
    for rel, img in sorted(images.items()):
        if write_if_changed(os.path.join(ASSETS, rel), img.png()):
            changed.append(rel)
    loop = b"<settings>\n    <frameRate>%d</frameRate>\n    <loop>%s</loop>\n</settings>\n"
    configs = {
        "ship/saplinArm.png.xml": barrel_config(),
        "ship/saplinArm_idle.xml": loop % (1, b"true"),
        "weapons/saplin.png.xml": centred_config(images["weapons/saplin.png"]),
        "weapons/saplin_leap.xml": loop % (8, b"true"),
        "weapons/saplin_sabatoge.xml": loop % (12, b"false"),
        "weapons/saplin_grapplePull.xml": loop % (6, b"true"),
    }
    for rel, data in sorted(configs.items()):
        if write_if_changed(os.path.join(ASSETS, rel), data):
            changed.append(rel)
    sounds = (
        ("sfx/saplinLand.wav", lambda rel: thump_wav(rel, 0.2, 180, 4242)),
        ("sfx/saplinReturn.wav", lambda rel: whoosh_wav(rel, 0.5, 1200, 400, 5151)),
    )
    for rel, make in sounds:
        if make(rel):
            changed.append(rel)
    return changed


def cutscene_music():
    """The cutscenes' music: a slow plucked arpeggio over a soft pad, four chords of four seconds,
    looping. Music is read as .mp3, so the samples go through the lame encoder; without lame the
    file already in assets/ is kept."""
    rate = 22050
    beat = 0.5
    # A minor, F major, C major, G major: root and the notes of the arpeggio, in Hz.
    chords = [(110.00, (220.00, 261.63, 329.63, 440.00)),
              (87.31, (174.61, 220.00, 261.63, 349.23)),
              (130.81, (196.00, 261.63, 329.63, 392.00)),
              (98.00, (196.00, 246.94, 293.66, 392.00))]
    per_chord = int(rate * beat * 8)
    samples = []
    for root, notes in chords:
        for i in range(per_chord):
            t = i / rate
            pad = 0.18 * math.sin(2 * math.pi * root * t) + 0.08 * math.sin(2 * math.pi * root * 1.5 * t)
            pad *= min(1.0, t / 0.4, (per_chord - i) / (rate * 0.4))
            step = int(t / beat)
            since = t - step * beat
            note = notes[(0, 1, 2, 3, 2, 1, 2, 3)[step]]
            pluck = 0.35 * math.exp(-since * 5) * (math.sin(2 * math.pi * note * t) +
                                                   0.3 * math.sin(4 * math.pi * note * t))
            samples.append(int(22000 * (pad + pluck)))
    return write_mp3(os.path.join("music", "cutscene.mp3"), samples, rate)


def level_select_open_wav():
    """The lens opening: a soft rising two-note chime."""
    rate, n = 22050, 9000
    samples = []
    for i in range(n):
        t = i / rate
        a = math.exp(-t * 6) * math.sin(2 * math.pi * 660 * t)
        j = t - 0.09
        b = math.exp(-j * 5) * math.sin(2 * math.pi * 990 * j) if j >= 0 else 0.0
        samples.append(int(9000 * (a + 0.9 * b)))
    return write_wav(os.path.join("sfx", "levelSelectOpen.wav"), samples, rate)


def level_select_rotate_loop_wav():
    """The wheel turning: eight ratchet clicks over a low hum, a whole number of hum cycles long so
    that it loops without a seam."""
    rate, n = 22050, 11025
    rng = random.Random(5151)
    samples = []
    for i in range(n):
        t = i / rate
        hum = 0.12 * math.sin(2 * math.pi * 80 * t)
        since = (i % (n // 8)) / rate
        click = math.exp(-since * 90) * (rng.uniform(-1, 1) * 0.5 + 0.5 * math.sin(2 * math.pi * 1800 * since))
        samples.append(int(14000 * (hum + 0.6 * click)))
    return write_wav(os.path.join("sfx", "levelSelectRotateLoop.wav"), samples, rate)


def menu_music():
    """The menus' music: a brisk major arpeggio over a bass pulse, four chords of two seconds,
    looping; encoded with lame like the cutscene music (without lame the file in assets/ is kept)."""
    rate = 22050
    beat = 0.25
    # C major, A minor, F major, G major.
    chords = [(130.81, (261.63, 329.63, 392.00, 523.25)),
              (110.00, (220.00, 261.63, 329.63, 440.00)),
              (87.31, (174.61, 220.00, 261.63, 349.23)),
              (98.00, (196.00, 246.94, 293.66, 392.00))]
    per_chord = int(rate * beat * 8)
    samples = []
    for root, notes in chords:
        for i in range(per_chord):
            t = i / rate
            step = int(t / beat)
            since = t - step * beat
            bass = 0.25 * math.exp(-since * 6) * math.sin(2 * math.pi * root * t) if step % 2 == 0 else 0.0
            note = notes[(0, 1, 2, 3, 2, 1, 2, 3)[step]]
            pluck = 0.3 * math.exp(-since * 9) * (math.sin(2 * math.pi * note * t) + 0.25 * math.sin(4 * math.pi * note * t))
            samples.append(int(22000 * (bass + pluck)))
    return write_mp3(os.path.join("music", "menu.mp3"), samples, rate)


def write_mp3(rel, samples, rate):
    """Encodes mono samples as .mp3 under assets/ (music is read as .mp3); without lame the file
    already in assets/ is kept."""
    path = os.path.join(ASSETS, rel)
    lame = shutil.which("lame")
    if not lame:
        if not os.path.exists(path):
            print("lame not found: assets/%s not written" % rel, file=sys.stderr)
        return False
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, v))) for v in samples)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(frames)
        mp3 = os.path.join(tmp, "out.mp3")
        subprocess.run([lame, "--silent", "-t", "-m", "m", "-b", "64", wav, mp3], check=True)
        with open(mp3, "rb") as f:
            data = f.read()
    return write_if_changed(path, data)


def notes_samples(rate, notes, gain, decay, pad=None):
    """A line of plucked notes (Hz, seconds) with two harmonics, over an optional soft pad tone."""
    samples = []
    for freq, length in notes:
        n = int(rate * length)
        for i in range(n):
            t = i / rate
            v = math.exp(-t * decay) * (math.sin(2 * math.pi * freq * t) + 0.4 * math.sin(4 * math.pi * freq * t) +
                                        0.15 * math.sin(6 * math.pi * freq * t))
            v *= min(1.0, i / (rate * 0.004), (n - i) / (rate * 0.01))
            samples.append(v)
    if pad:
        for i in range(len(samples)):
            samples[i] += 0.25 * math.sin(2 * math.pi * pad * i / rate) * min(1.0, i / (rate * 0.3))
    return [int(gain * v) for v in samples]


def battle_end_sounds(changed):
    """The closing sounds of a battle: a rising major fanfare when won, a falling minor phrase
    when lost, and the music that follows each (short looping phrases)."""
    rate = 22050
    won = notes_samples(rate, [(523.25, 0.12), (659.25, 0.12), (783.99, 0.12), (1046.5, 0.7)], 12000, 3.0)
    if write_wav(os.path.join("sfx", "battleWon.wav"), won, rate):
        changed.append("sfx/battleWon.wav")
    lost = notes_samples(rate, [(392.0, 0.3), (349.23, 0.3), (311.13, 0.3), (261.63, 0.9)], 12000, 2.0)
    if write_wav(os.path.join("sfx", "battleLost.wav"), lost, rate):
        changed.append("sfx/battleLost.wav")
    # C F G C, two bars each, a cheerful walk.
    tune = []
    for root in (261.63, 349.23, 392.0, 261.63):
        tune += [(root, 0.25), (root * 1.25, 0.25), (root * 1.5, 0.25), (root * 2, 0.25)] * 2
    if write_mp3(os.path.join("music", "mBattleWon.mp3"), notes_samples(rate, tune, 9000, 4.0), rate):
        changed.append("music/mBattleWon.mp3")
    # A minor, slow and low over a held A.
    tune = [(220.0, 1.0), (196.0, 1.0), (174.61, 1.0), (164.81, 1.0), (220.0, 1.0), (261.63, 1.0), (246.94, 1.0),
            (220.0, 1.0)]
    if write_mp3(os.path.join("music", "mBattleLost.mp3"), notes_samples(rate, tune, 9000, 1.5, 110.0), rate):
        changed.append("music/mBattleLost.mp3")


def grab_sounds(changed):
    """The grab tool's sounds: a short lift as a piece is taken, a two-note rise when a drop rivets
    it to the ship, a dull two-note fall when it lands loose (held by nothing, it will drop off),
    a falling buzz when it goes back."""
    rate = 22050
    sounds = {
        "grabStart": notes_samples(rate, [(660.0, 0.08)], 9000, 30.0),
        "grabEndGood": notes_samples(rate, [(523.25, 0.07), (783.99, 0.16)], 10000, 18.0),
        "grabEndLoose": notes_samples(rate, [(392.0, 0.09), (277.18, 0.22)], 8000, 9.0),
    }
    n = int(rate * 0.25)
    bad = []
    for i in range(n):
        t = i / rate
        freq = 180.0 - 80.0 * i / n
        # A square-ish tone: odd harmonics only.
        v = sum(math.sin(2 * math.pi * k * freq * t) / k for k in (1, 3, 5))
        bad.append(int(7000 * v * math.exp(-t * 6.0) * min(1.0, (n - i) / (rate * 0.01))))
    sounds["grabEndBad"] = bad
    for name, samples in sorted(sounds.items()):
        rel = os.path.join("sfx", name + ".wav")
        if write_wav(rel, samples, rate):
            changed.append("sfx/%s.wav" % name)


def director_sounds(changed):
    """The builder music of each world (a short looping phrase in its own mode and pace), the
    battle music and the sound that starts a battle: a rising drum roll into a horn call."""
    rate = 22050
    worlds = {
        # A bright pentatonic walk over a low drone.
        "builderJungle": ([(293.66, 0.3), (329.63, 0.3), (392.0, 0.3), (440.0, 0.3), (392.0, 0.3), (329.63, 0.6)] * 2,
                          3.0, 146.83),
        # A lilting major dance.
        "builderVillage": ([(261.63, 0.25), (329.63, 0.25), (392.0, 0.5), (349.23, 0.25), (293.66, 0.25),
                            (261.63, 0.5)] * 2, 3.5, 130.81),
        # Slow and cold: high notes far apart.
        "builderIce": ([(659.25, 0.6), (587.33, 0.6), (493.88, 0.9), (523.25, 0.6), (440.0, 1.2)], 1.5, 220.0),
        # A ticking minor pattern.
        "builderLab": ([(220.0, 0.2), (261.63, 0.2), (329.63, 0.2), (311.13, 0.2)] * 4, 6.0, 110.0),
    }
    for name, (notes, decay, pad) in worlds.items():
        if write_mp3(os.path.join("music", name + ".mp3"), notes_samples(rate, notes, 9000, decay, pad), rate):
            changed.append("music/%s.mp3" % name)
    # The battle: a driving minor riff, fast.
    riff = []
    for root in (220.0, 220.0, 174.61, 196.0):
        riff += [(root, 0.15), (root, 0.15), (root * 1.5, 0.15), (root * 1.2, 0.15)] * 2
    if write_mp3(os.path.join("music", "battle.mp3"), notes_samples(rate, riff, 9000, 5.0, 110.0), rate):
        changed.append("music/battle.mp3")
    rnd = random.Random(4848)
    roll = []
    n = int(rate * 0.6)
    for i in range(n):
        t = i / rate
        hit = (i % int(rate * max(0.02, 0.08 - t * 0.1))) / rate
        roll.append(0.5 * (i / n) * math.exp(-hit * 40) * (rnd.random() * 2 - 1))
    horn = notes_samples(rate, [(392.0, 0.2), (523.25, 0.5)], 11000, 2.5)
    samples = [int(12000 * v) for v in roll] + horn
    if write_wav(os.path.join("sfx", "battleStart.wav"), samples, rate):
        changed.append("sfx/battleStart.wav")


def main():
    images = {
        "startScreen/sky.png": sky(),
        "startScreen/title.png": title(),
        "startScreen/ship.png": ship(),
        "startScreen/cloud.png": cloud(),
        "startScreen/sun.png": sun(),
        "startScreen/flag.png": flag(None),
        "vfx/line.png": beam_line(),
    }
    for i in range(4):
        images["startScreen/flag_wave_%d.png" % i] = flag(i)
    # Ship parts, registered at their centres.
    centred = {
        "vfx/spark.png": spark(),
        "ship/block.png": block((150, 150, 150, 255), (90, 90, 95, 255), (125, 125, 130, 255)),
        "ship/weld.png": rivet((170, 160, 140, 255), (70, 60, 50, 255)),
        "ship/peg.png": rivet((200, 170, 60, 255), (90, 70, 30, 255)),
        "ship/woodBlock.png": block((170, 120, 70, 255), (100, 65, 35, 255), (140, 95, 55, 255)),
        "ship/boneBlock.png": block((230, 222, 196, 255), (150, 140, 115, 255), (205, 196, 170, 255)),
        "ship/stoneBlock.png": block((128, 128, 120, 255), (80, 80, 76, 255), (105, 105, 100, 255)),
        "ship/brassBlock.png": block((205, 165, 70, 255), (130, 95, 35, 255), (180, 140, 55, 255)),
        "ship/steelBlock.png": block((160, 172, 185, 255), (85, 95, 108, 255), (135, 147, 160, 255)),
        "ship/hull.png": hull(),
        "ship/root.png": root(),
        "ship/gunMount.png": gun_mount(),
        "ship/wheel.png": wheel(),
        "ship/balloonMount.png": balloon_mount(),
        "ship/balloon.png": balloon(),
        "ship/rifleMount.png": rifle_mount(),
        "vfx/bullet.png": bullet((255, 250, 220, 255), (255, 190, 90)),
        "vfx/iceBullet.png": bullet((240, 250, 255, 255), (120, 200, 255)),
        "vfx/shard.png": shard(),
        "vfx/smoke.png": smoke(),
        "vfx/iceBlock.png": ice_block(),
        "vfx/lightDust.png": dust(0, 5, 48, (200, 185, 150, 170)),
        "vfx/heavyDust.png": dust(0, 5, 96, (180, 165, 130, 200)),
    }
    images.update(centred)
    # Animation frames take their registration from the sprite they belong to.
    for i in range(5):
        images["vfx/lightDust_puff_%d.png" % i] = dust(i, 5, 48, (200, 185, 150, 170))
        images["vfx/heavyDust_puff_%d.png" % i] = dust(i, 5, 96, (180, 165, 130, 200))
    for i in range(4):
        images["ship/balloonMount_open_%d.png" % i] = balloon_mount(i / 3)
    # The barrel turns about its breech, not its middle; a shot kicks it back and flashes.
    images["ship/barrel.png"] = barrel()
    images["ship/barrel_idle_0.png"] = barrel()
    for i, (recoil, flash) in enumerate(BARREL_FIRE):
        images["ship/barrel_fire_%d.png" % i] = barrel(recoil, flash)
    changed = []
    for rel, img in sorted(images.items()):
        if write_if_changed(os.path.join(ASSETS, rel), img.png()):
            changed.append(rel)
    for rel, img in sorted(centred.items()):
        if write_if_changed(os.path.join(ASSETS, rel + ".xml"), centred_config(img)):
            changed.append(rel + ".xml")
    if write_if_changed(os.path.join(ASSETS, "ship/barrel.png.xml"), barrel_config()):
        changed.append("ship/barrel.png.xml")
    for rel, anim in (("ship/barrel_fire.xml", b"<settings>\n    <frameRate>20</frameRate>\n    <loop>false</loop>\n</settings>\n"),
                      ("ship/barrel_idle.xml", b"<settings>\n    <frameRate>1</frameRate>\n    <loop>true</loop>\n</settings>\n")):
        if write_if_changed(os.path.join(ASSETS, rel), anim):
            changed.append(rel)
    if write_if_changed(os.path.join(ASSETS, "ship/balloonMount_open.xml"),
                        b"<settings>\n    <frameRate>8</frameRate>\n    <loop>false</loop>\n</settings>\n"):
        changed.append("ship/balloonMount_open.xml")
    crew_assets(changed)
    for rel in ("vfx/lightDust_puff.xml", "vfx/heavyDust_puff.xml"):
        anim = b"<settings>\n    <frameRate>12</frameRate>\n    <loop>false</loop>\n</settings>\n"
        if write_if_changed(os.path.join(ASSETS, rel), anim):
            changed.append(rel)
    if click_wav():
        changed.append("sfx/uiClick.wav")
    if button_press_wav():
        changed.append("sfx/buttonPress.wav")
    if bump_wav(os.path.join("sfx", "groundBumpLight.wav"), 90, 0.25, 0.35):
        changed.append("sfx/groundBumpLight.wav")
    if bump_wav(os.path.join("sfx", "groundBumpHeavy.wav"), 60, 0.5, 0.5):
        changed.append("sfx/groundBumpHeavy.wav")
    if crack_wav(os.path.join("sfx", "pieceBreak_1.wav"), 0.35, 4242):
        changed.append("sfx/pieceBreak_1.wav")
    if crack_wav(os.path.join("sfx", "pieceBreak_2.wav"), 0.3, 9191):
        changed.append("sfx/pieceBreak_2.wav")
    if boom_wav(os.path.join("sfx", "killingBlow.wav"), 1.6):
        changed.append("sfx/killingBlow.wav")
    if shot_wav(os.path.join("sfx", "rifleFire.wav"), 0.22, 3131, 220, 0.6):
        changed.append("sfx/rifleFire.wav")
    if shot_wav(os.path.join("sfx", "bulletHit.wav"), 0.15, 5151, 140, 0.25):
        changed.append("sfx/bulletHit.wav")
    # Two blasts that the sound event alternates between.
    for i, (length, seed, pitch) in enumerate(((0.9, 31337, 80), (1.1, 8086, 65))):
        rel = os.path.join("sfx", "explosiveExplode_%d.wav" % (i + 1))
        if blast_wav(rel, length, seed, pitch):
            changed.append("sfx/explosiveExplode_%d.wav" % (i + 1))
    if cannon_fire_wav():
        changed.append("sfx/cannonFire.wav")
    if damage_weak_wav():
        changed.append("sfx/damageWeak.wav")
    if whack_wav():
        changed.append("sfx/menuWhack.wav")
    if level_select_open_wav():
        changed.append("sfx/levelSelectOpen.wav")
    if level_select_rotate_loop_wav():
        changed.append("sfx/levelSelectRotateLoop.wav")
    changed += write_weapon_kinds()
    changed += write_mirv_and_rapid_rifle()
    changed += write_saplins()
    changed += write_lightning_and_laser()
    changed += write_ice_gun()
    if cutscene_music():
        changed.append("music/cutscene.mp3")
    battle_end_sounds(changed)
    if menu_music():
        changed.append("music/menu.mp3")
    grab_sounds(changed)
    director_sounds(changed)
    target_flag_assets(changed)
    piece_delete_sound(changed)
    for rel in changed:
        print("wrote assets/" + rel)
    return 0


def lightning_coil(flash=0.0):
    """The lightning gun's barrel: a copper coil wound on a ceramic tube with a pointed rod at its
    mouth; flash (0..1) draws a blue discharge around the tip."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (70, 60, 55, 255))
    img.fill_rect(BARREL_PIVOT, int(cy) - 4, 34, int(cy) + 4, (225, 220, 205, 255))
    for x in range(BARREL_PIVOT + 2, 33, 3):
        img.fill_rect(x, int(cy) - 5, x + 2, int(cy) + 5, (190, 110, 50, 255))
    img.fill_polygon([(34, cy - 2), (44, cy), (34, cy + 2)], (160, 165, 175, 255))
    if flash > 0:
        img.fill_ellipse(42, cy, 5 * flash + 0.5, 6 * flash + 0.5, (150, 200, 255, int(220 * flash)))
        img.line(38, cy - 5 * flash, 46, cy + 4 * flash, (235, 245, 255, int(255 * flash)))
    return img


def laser_lens(glow=0.0):
    """The laser's barrel: a dark housing with cooling fins and a ruby lens at its mouth; glow
    (0..1) lights the lens and the housing's slit."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (50, 52, 60, 255))
    img.fill_rect(BARREL_PIVOT, int(cy) - 5, 40, int(cy) + 5, (80, 84, 96, 255))
    for x in range(BARREL_PIVOT + 4, 30, 4):
        img.fill_rect(x, int(cy) - 7, x + 2, int(cy) + 7, (60, 62, 72, 255))
    img.fill_rect(BARREL_PIVOT + 2, int(cy) - 1, 38, int(cy) + 1,
                  (int(90 + 165 * glow), int(30 + 60 * glow), 30, 255))
    img.fill_ellipse(41, cy, 3, 4.5, (int(150 + 105 * glow), int(20 + 90 * glow), 40, 255))
    if glow > 0:
        img.fill_ellipse(43, cy, 4 * glow + 0.5, 5 * glow + 0.5, (255, 140, 90, int(200 * glow)))
    return img


def lightning_rod(charred=False):
    """The lightning gun's rod along +x, 16 x 6: a steel spike with a copper collar; charred, the
    stub that is left after the strike."""
    img = Canvas(16, 6)
    steel = (90, 85, 80, 255) if charred else (175, 180, 190, 255)
    img.fill_polygon([(0, 1.5), (11, 1.5), (16, 3), (11, 4.5), (0, 4.5)], steel)
    img.fill_rect(3, 0, 6, 6, (70, 45, 30, 255) if charred else (195, 115, 55, 255))
    if charred:
        img.fill_rect(9, 1, 16, 5, (0, 0, 0, 0))
        img.fill_polygon([(9, 1.5), (12, 2.5), (10, 3.2), (13, 4.2), (9, 4.5)], (50, 45, 42, 255))
    return img


def lightning_bolt():
    """The bolt's line: a white-hot core in a wide blue glow, soft at the edges."""
    img = Image(int(16 * CELL), int(16 * CELL))
    for y in range(img.h):
        t = abs(y + 0.5 - img.h / 2.0) / (img.h / 2.0)
        glow = int(round(255 * (1 - t) ** 2))
        core = max(0.0, 1 - t * 4)
        rgb = (int(150 + 105 * core), int(190 + 65 * core), 255)
        img.fill_rect(0, y, img.w, y + 1, rgb + (glow,))
    return img


def dumb_fire(frame):
    """Flames along +x from the left edge (their base), frame 0..3 of a flicker."""
    img = Canvas(28, 18)
    cy = 9
    sway = (0, 1.5, -1, 0.5)[frame % 4]
    tall = (1.0, 0.85, 0.95, 0.8)[frame % 4]
    img.fill_polygon([(0, cy - 7), (26 * tall, cy + sway), (0, cy + 7)], (230, 80, 30, 220))
    img.fill_polygon([(0, cy - 4.5), (19 * tall, cy + sway * 0.6), (0, cy + 4.5)], (255, 170, 50, 235))
    img.fill_polygon([(0, cy - 2), (10 * tall, cy), (0, cy + 2)], (255, 240, 170, 255))
    return img


def thunder_wav(rel, length, seed):
    """Thunder: a sharp crack of bright noise rolling off into a long, deep rumble."""
    rate = 22050
    n = int(rate * length)
    low = 0.0
    lower = 0.0
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        low += 0.05 * (white - low)
        lower += 0.01 * (white - lower)
        t = i / rate
        crack = math.exp(-t / 0.04) * white
        roll = math.exp(-t / (length / 3.0)) * (1 + 0.5 * math.sin(2 * math.pi * 3.1 * t)) * min(1.0, t / 0.02)
        samples.append(int(26000 * (0.6 * crack + roll * (2.5 * low + 5.0 * lower))))
    return write_wav(rel, samples, rate)


def laser_start_wav(rel):
    """A beam striking up: a whine sweeping up from low to the loop's pitch."""
    rate = 22050
    n = int(rate * 0.3)
    phase = 0.0
    samples = []
    for i in range(n):
        t = i / float(n)
        phase += 2 * math.pi * (200 + 460 * t * t) / rate
        env = min(1.0, i / (rate * 0.01)) * (1 - 0.5 * t)
        samples.append(int(15000 * env * (math.sin(phase) + 0.3 * math.sin(3 * phase))))
    return write_wav(rel, samples, rate)


def laser_loop_wav(rel):
    """The beam burning: a buzzing hum, a whole number of cycles of every partial long, so that it
    loops without a seam."""
    rate, n = 22050, 11025
    samples = []
    for i in range(n):
        t = i / rate
        hum = math.sin(2 * math.pi * 660 * t) + 0.4 * math.sin(2 * math.pi * 1980 * t)
        wobble = 1 + 0.25 * math.sin(2 * math.pi * 8 * t)
        samples.append(int(9000 * wobble * hum))
    return write_wav(rel, samples, rate)


def write_lightning_and_laser():
    """The art and sounds of the lightning gun, its rod and bolt, and the laser with its beam and
    flames; returns the files written."""
    images = {
        "ship/lightningCoil.png": lightning_coil(),
        "ship/lightningCoil_idle_0.png": lightning_coil(),
        "ship/laserLens.png": laser_lens(),
        "ship/laserLens_idle_0.png": laser_lens(),
        "vfx/lightningBolt.png": lightning_bolt(),
        "vfx/dumbFire.png": dumb_fire(0),
    }
    for i, flash in enumerate((1.0, 0.6, 0.25, 0.0)):
        images["ship/lightningCoil_fire_%d.png" % i] = lightning_coil(flash)
    for i, glow in enumerate((0.6, 0.85, 1.0, 0.85)):
        images["ship/laserLens_fire_%d.png" % i] = laser_lens(glow)
    for i in range(4):
        images["vfx/dumbFire_burn_%d.png" % i] = dumb_fire(i)
    centred = {
        "weapons/lightningRod.png": lightning_rod(),
        "weapons/lightningRodFragment.png": lightning_rod(True),
    }
    anim = b"<settings>\n    <frameRate>%d</frameRate>\n    <loop>%s</loop>\n</settings>\n"
    configs = {
        "ship/lightningCoil.png.xml": barrel_config(),
        "ship/lightningCoil_idle.xml": anim % (1, b"true"),
        "ship/lightningCoil_fire.xml": anim % (16, b"false"),
        "ship/laserLens.png.xml": barrel_config(),
        "ship/laserLens_idle.xml": anim % (1, b"true"),
        # The lens glows for as long as the beam lasts.
        "ship/laserLens_fire.xml": anim % (10, b"true"),
        "vfx/lightningBolt.png.xml": centred_config(images["vfx/lightningBolt.png"]),
        # The flames stand on their base.
        "vfx/dumbFire.png.xml": registered_config((1, 9)),
        "vfx/dumbFire_burn.xml": anim % (12, b"true"),
    }
    sounds = (
        ("sfx/lightningGunFire.wav", lambda rel: whoosh_wav(rel, 0.25, 2400, 900, 6161)),
        ("sfx/lightningThunder.wav", lambda rel: thunder_wav(rel, 1.6, 7373)),
        ("sfx/laserFireStart.wav", laser_start_wav),
        ("sfx/laserFireLoop.wav", laser_loop_wav),
    )
    return write_asset_set(images, centred, configs, sounds)


def ice_mount():
    """The ice gun's block: the gun mount in frosted steel, a ring of rime round the turret."""
    img = block((150, 185, 205, 255), (70, 95, 115, 255), (185, 215, 232, 255))
    img.fill_ellipse(20, 20, 13, 13, (60, 85, 105, 255))
    img.fill_ellipse(20, 20, 10.5, 10.5, (205, 232, 245, 255))
    for a in range(0, 360, 60):
        dx, dy = math.cos(math.radians(a)), math.sin(math.radians(a))
        img.line(20 + 3 * dx, 20 + 3 * dy, 20 + 9 * dx, 20 + 9 * dy, (90, 150, 200, 255))
    img.fill_ellipse(20, 20, 2.5, 2.5, (90, 150, 200, 255))
    return img


def ice_barrel(frost=0.0):
    """The ice gun's barrel: a frosted tube with a glass coolant bulb at the breech and a flared
    muzzle hung with icicles; frost (0..1) puffs a pale cloud from its mouth."""
    img = Canvas(BARREL_W, BARREL_H)
    cy = BARREL_H / 2
    img.fill_ellipse(BARREL_PIVOT, cy, 7, 7, (60, 85, 105, 255))
    img.fill_ellipse(BARREL_PIVOT, cy, 5, 5, (150, 215, 245, 230))
    img.fill_ellipse(BARREL_PIVOT - 1, cy - 2, 1.5, 1.5, (255, 255, 255, 220))
    img.fill_rect(BARREL_PIVOT + 4, int(cy) - 3, 36, int(cy) + 3, (120, 160, 190, 255))
    img.fill_rect(BARREL_PIVOT + 4, int(cy) - 3, 36, int(cy) - 1, (215, 238, 250, 255))
    for x in range(BARREL_PIVOT + 7, 34, 5):
        img.fill_rect(x, int(cy) - 4, x + 2, int(cy) + 4, (85, 120, 150, 255))
    img.fill_polygon([(35, cy - 4), (41, cy - 6), (41, cy + 6), (35, cy + 4)], (175, 210, 230, 255))
    for x in (36, 38.5):
        img.fill_polygon([(x, cy + 4), (x + 1.8, cy + 4), (x + 0.9, cy + 7.5)], (225, 245, 255, 255))
    if frost > 0:
        img.fill_ellipse(43, cy, 5 * frost + 0.5, 6 * frost + 0.5, (200, 235, 255, int(210 * frost)))
        img.fill_ellipse(42, cy, 2.5 * frost + 0.5, 3 * frost + 0.5, (255, 255, 255, int(240 * frost)))
    return img


def ice_gun_fire_wav(rel):
    """The ice gun's shot: a hiss of cold gas over a bright, glassy ring that falls away."""
    rate = 22050
    n = int(rate * 0.4)
    seed = 4409
    band = 0.0
    prev = 0.0
    samples = []
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        white = (seed >> 16) / 16384.0 - 1.0
        band += 0.5 * (white - band)
        hiss = band - prev
        prev = band
        t = i / rate
        ring = (math.sin(2 * math.pi * 1760 * t) + 0.5 * math.sin(2 * math.pi * 2637 * t)) * math.exp(-t / 0.12)
        env = min(1.0, i / (rate * 0.003)) * math.exp(-t / 0.1)
        samples.append(int(14000 * (env * 1.6 * hiss + 0.6 * ring)))
    return write_wav(rel, samples, rate)


def write_ice_gun():
    """The art and sound of the ice gun; returns the files written."""
    images = {
        "ship/iceBarrel.png": ice_barrel(),
        "ship/iceBarrel_idle_0.png": ice_barrel(),
    }
    for i, frost in enumerate((1.0, 0.6, 0.25, 0.0)):
        images["ship/iceBarrel_fire_%d.png" % i] = ice_barrel(frost)
    anim = b"<settings>\n    <frameRate>%d</frameRate>\n    <loop>%s</loop>\n</settings>\n"
    configs = {
        "ship/iceBarrel.png.xml": barrel_config(),
        "ship/iceBarrel_idle.xml": anim % (1, b"true"),
        "ship/iceBarrel_fire.xml": anim % (16, b"false"),
    }
    return write_asset_set(images, {"ship/iceMount.png": ice_mount()}, configs,
                           (("sfx/iceGunFire.wav", ice_gun_fire_wav),))


def target_flag():
    """The builder's target flag: a red pennant on a dark pole, with room on the cloth for its
    number; registered at its centre, which sits on the flagged piece's centre."""
    img = Canvas(40, 40)
    img.fill_rect(5, 2, 8, 39, (60, 45, 35, 255))
    img.fill_ellipse(6.5, 2.5, 2.5, 2.5, (200, 170, 60, 255))
    cloth = [(8, 4), (38, 9), (34, 15), (38, 21), (8, 26)]
    img.fill_polygon(cloth, (120, 15, 15, 255))
    inner = [(9, 6), (34, 10), (31, 15), (34, 20), (9, 24)]
    img.fill_polygon(inner, (215, 40, 35, 255))
    return img


def target_flag_assets(changed):
    img = target_flag()
    rel = "ship/targetFlag.png"
    if write_if_changed(os.path.join(ASSETS, rel), img.png()):
        changed.append(rel)
    if write_if_changed(os.path.join(ASSETS, rel + ".xml"), centred_config(img)):
        changed.append(rel + ".xml")


def piece_delete_sound(changed):
    """The grab handle's delete: a short wooden crunch falling in pitch, then a soft thud."""
    rate = 22050
    rnd = random.Random(5353)
    n = int(rate * 0.3)
    samples = []
    for i in range(n):
        t = i / rate
        freq = 320.0 - 220.0 * i / n
        tone = math.sin(2 * math.pi * freq * t) + 0.5 * math.sin(2 * math.pi * 2.7 * freq * t)
        crunch = (rnd.random() * 2 - 1) * math.exp(-t * 25)
        thud = math.sin(2 * math.pi * 70 * t) * math.exp(-t * 12) * min(1.0, t / 0.02)
        v = 0.45 * tone * math.exp(-t * 14) + 0.5 * crunch + 0.6 * thud
        samples.append(int(11000 * v * min(1.0, i / (rate * 0.002), (n - i) / (rate * 0.01))))
    if write_wav(os.path.join("sfx", "pieceDelete.wav"), samples, rate):
        changed.append("sfx/pieceDelete.wav")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT)
    ASSETS = os.path.join(parser.parse_args().root, "assets")
    sys.exit(main())
