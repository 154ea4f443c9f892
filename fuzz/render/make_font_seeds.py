#!/usr/bin/env python3
"""Writes the font fuzzer's seeds: small TrueType fonts drawn here, table by table (head, hhea,
maxp, hmtx, cmap of format 4, loca, glyf, name, post), with glyphs of one or two contours, curves
and one composite glyph. Usage: python3 fuzz/render/make_font_seeds.py [DIR] (default: seeds/font
next to this script).

Seeds: a font with every printable ASCII character; one lacking the digits (which the game's text
needs); one with two glyphs that announce far more points than they hold (damaged glyphs).
"""
import os
import struct
import sys

UNITS = 1000


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(contours):
    """contours: lists of (x, y, on_curve); coordinates in font units."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in points)  # two-byte coordinates, on or off the curve
    x = y = 0
    dx, dy = b"", b""
    for p in points:
        dx += struct.pack(">h", p[0] - x)
        dy += struct.pack(">h", p[1] - y)
        x, y = p[0], p[1]
    return out + dx + dy


def composite_glyph(parts):
    """parts: (glyph index, dx, dy); the last one without MORE_COMPONENTS."""
    out = struct.pack(">hhhhh", -1, 0, 0, 600, 700)
    for i, (index, dx, dy) in enumerate(parts):
        flags = 0x0001 | 0x0002  # word arguments, which are x and y offsets
        if i + 1 < len(parts):
            flags |= 0x0020
        out += struct.pack(">HHhh", flags, index, dx, dy)
    return out


def glyph_for(code):
    """A box, a box with a hole, or a rounded box, by the character."""
    w = 400 + (code % 7) * 30
    h = 500 + (code % 5) * 40
    if chr(code) in "OoQDdbpq0689@%&":
        outer = [(50, 0, 1), (w, 0, 1), (w, h, 1), (50, h, 1)]
        inner = [(150, 100, 1), (150, h - 100, 1), (w - 100, h - 100, 1), (w - 100, 100, 1)]
        return simple_glyph([outer, inner])
    if chr(code) in "CGSsc()3":
        return simple_glyph([[(50, h // 2, 1), (50, h, 0), (w // 2, h, 1), (w, h, 0), (w, h // 2, 1), (w, 0, 0),
                              (w // 2, 0, 1), (50, 0, 0)]])
    return simple_glyph([[(50, 0, 1), (w, 0, 1), (w, h, 1), (50, h, 1)]])


def font(codes, damaged=()):
    """Glyph 0 is .notdef; glyph n + 1 draws codes[n]; 'i' (when present) is a composite of '.'
    and 'l' (when present); the glyphs of the damaged codes are broken."""
    glyphs = [simple_glyph([[(50, 0, 1), (450, 0, 1), (450, 700, 1), (50, 700, 1)]])]
    index = {}
    for c in codes:
        index[c] = len(glyphs)
        glyphs.append(b"" if c == 32 else glyph_for(c))
    if ord("i") in index and ord(".") in index and ord("l") in index:
        glyphs[index[ord("i")]] = composite_glyph([(index[ord("l")], 0, 0), (index[ord(".")], 0, 600)])
    for c in damaged:
        # One contour of 60000 points, of which the glyph holds none.
        glyphs[index[c]] = struct.pack(">hhhhhHH", 1, 0, 0, 400, 500, 59999, 0) + b"\x01" * 8
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b"\0" * (-len(g) % 4)
    loca.append(len(glyf))
    n = len(glyphs)
    tables = {}
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS, 0, 0,
                                  0, -200, 1000, 900, 0, 8, 2, 1, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 700, 50, 50, 650, 1, 0, 0, 0, 0,
                                  0, 0, 0, n)
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 16, 2, 8, 2, 2, 0, 0, 0, 0, 0, 0, 2, 1)
    tables[b"hmtx"] = b"".join(struct.pack(">Hh", 650, 50) for _ in range(n))
    tables[b"loca"] = b"".join(struct.pack(">I", o) for o in loca)
    tables[b"glyf"] = glyf
    # cmap: format 4 on platform 3, encoding 1, one segment per character.
    segments = sorted(codes) + [0xFFFF]
    count = len(segments)
    search = 2 ** (count.bit_length() - 1)
    sub = struct.pack(">HHHH", count * 2, search * 2, search.bit_length() - 1, count * 2 - search * 2)
    sub += b"".join(struct.pack(">H", c) for c in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", c) for c in segments)
    sub += b"".join(struct.pack(">h", ((index[c] - c + 0x8000) % 0x10000) - 0x8000) if c != 0xFFFF else b"\0\x01"
                    for c in segments)
    sub += b"\0\0" * count
    sub = struct.pack(">HHH", 4, 6 + len(sub), 0) + sub
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    family = "Seed".encode("utf-16-be")
    tables[b"name"] = struct.pack(">HHH", 0, 1, 18) + struct.pack(">HHHHHH", 3, 1, 0x409, 1, len(family), 0) + family
    tables[b"post"] = struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)

    tags = sorted(tables)
    search = 2 ** (len(tags).bit_length() - 1)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), search * 16, search.bit_length() - 1, len(tags) * 16 - search * 16)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        out += tag + struct.pack(">III", checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def seeds():
    printable = list(range(32, 127))
    return {
        "full.ttf": font(printable),
        "lacking.ttf": font([c for c in printable if not chr(c).isdigit()]),
        "damaged.ttf": font(printable, damaged=[ord("e"), ord("7")]),
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "font")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
