#!/usr/bin/env python3
"""Writes the image fuzzer's seeds: small PNG files of every colour type, several bit depths, both
interlace methods, image data split over several chunks and compressed at several levels, with
ancillary chunks, written here chunk by chunk. Usage: python3 fuzz/render/make_image_seeds.py [DIR]
(default: seeds/image next to this script).
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def rows(width, height, depth, color_type, interlace):
    """Raw rows (filter byte and samples) of a pattern, pass by pass when interlaced; each row uses
    the next of the five filter types, whatever the samples (the seeds need not be pretty)."""
    bits = CHANNELS[color_type] * depth
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    out = bytearray()
    n = 0
    for x0, y0, dx, dy in passes:
        w = (width - x0 + dx - 1) // dx
        h = (height - y0 + dy - 1) // dy
        if w <= 0 or h <= 0:
            continue
        for y in range(h):
            out.append(n % 5)
            out += bytes((i * 29 + y * 7 + n) & 0xFF for i in range((w * bits + 7) // 8))
            n += 1
    return bytes(out)


def png(width, height, depth, color_type, interlace=0, level=6, split=1, extra=b"", palette=None):
    raw = rows(width, height, depth, color_type, interlace)
    data = zlib.compress(raw, level)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace))
    out += extra
    if palette is not None:
        out += chunk(b"PLTE", palette)
    step = (len(data) + split - 1) // split
    for i in range(0, len(data), step):
        out += chunk(b"IDAT", data[i:i + step])
    return out + chunk(b"IEND", b"")


def seeds():
    out = {}
    out["rgba8.png"] = png(6, 5, 8, 6)
    out["rgb16.png"] = png(3, 3, 16, 2, level=9)
    out["grey1.png"] = png(9, 3, 1, 0, level=0)
    out["grey16-interlaced.png"] = png(5, 7, 16, 0, interlace=1)
    out["greyalpha-interlaced.png"] = png(11, 10, 8, 4, interlace=1, split=3)
    pal = bytes(range(12))
    out["palette2.png"] = png(7, 4, 2, 3, palette=pal, extra=chunk(b"gAMA", struct.pack(">I", 45455)))
    out["palette8-trns.png"] = png(4, 4, 8, 3, palette=bytes(range(48)), extra=chunk(b"tEXt", b"Comment\0seed"))
    # The palette's transparency comes after the palette.
    p = png(4, 2, 4, 3, palette=bytes(range(9)))
    at = p.index(b"IDAT") - 4
    out["palette4-trns.png"] = p[:at] + chunk(b"tRNS", b"\x00\x80\xff") + p[at:]
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "image")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
