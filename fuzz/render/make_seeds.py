#!/usr/bin/env python3
"""Writes the sprite-file fuzzer's seeds: small valid sprite files drawn in code, written by a
writer of their own (independent of the game's), so that the reader is checked against the format
as documented here too. Usage: python3 fuzz/render/make_seeds.py [DIR] (default: the seeds folder
next to this script).

The format (one sprite per file, little-endian, no header or padding): int32 hasSubSprites
[int32 count, count x (string name, 4 floats left top right bottom)], the default image's frame
record, int32 animation count and the animations. A frame record: int32 width, int32 height,
2 floats registration point, float scale, int32 compression (0), string key, string pack, then
when pack is empty: int32 mask byte count + alpha mask (1 bit per pixel, row-major, least
significant bit first), int32 level count, per level int32 width, int32 height and RGBA bytes
premultiplied by alpha. An animation: string name, int32 frame count, u8 loop, float loop
duration, u8 maintainLast, the frame records, int32 order count + order, int32 end time count +
cumulative end times, int32 event count + (float frame, string name), int32 event time count +
times. Strings are an int32 byte count (below 1000) and the bytes.
"""
import os
import struct
import sys


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


def string(s):
    b = s.encode("utf-8")
    assert len(b) < 1000
    return i32(len(b)) + b


class Image:
    """width x height straight (not premultiplied) RGBA floats 0..1, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (width * height)

    def set(self, x, y, rgba):
        self.px[y * self.width + x] = rgba

    def get(self, x, y):
        return self.px[y * self.width + x]

    def paint(self, fn):
        """fn(u, v) at the pixel centre in 0..1 gives (r, g, b, a) or None; painted over what is there."""
        for y in range(self.height):
            for x in range(self.width):
                c = fn((x + 0.5) / self.width, (y + 0.5) / self.height)
                if c is None:
                    continue
                r, g, b, a = c
                dr, dg, db, da = self.get(x, y)
                oa = a + da * (1 - a)
                if oa <= 0:
                    continue
                mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
                self.set(x, y, (mix(r, dr), mix(g, dg), mix(b, db), oa))

    def premultiplied_bytes(self):
        out = bytearray()
        for r, g, b, a in self.px:
            a = min(max(a, 0.0), 1.0)
            out += bytes(int(min(max(c, 0.0), 1.0) * a * 255) for c in (r, g, b))
            out.append(int(a * 255))
        return bytes(out)

    def mask(self):
        n = self.width * self.height
        m = bytearray((n - 1) // 8 + 1)
        for i, (_, _, _, a) in enumerate(self.px):
            if int(a * 255) > 0:
                m[i // 8] |= 1 << (i % 8)
        return bytes(m)

    def half(self):
        """The next texture level: a box filter over 2 x 2 pixels (premultiplied)."""
        w, h = max(1, self.width // 2), max(1, self.height // 2)
        out = Image(w, h)
        for y in range(h):
            for x in range(w):
                acc = [0.0] * 4
                n = 0
                for dy in (0, 1):
                    for dx in (0, 1):
                        sx, sy = min(2 * x + dx, self.width - 1), min(2 * y + dy, self.height - 1)
                        r, g, b, a = self.get(sx, sy)
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                        n += 1
                a = acc[3] / n
                out.set(x, y, (acc[0] / n / a, acc[1] / n / a, acc[2] / n / a, a) if a > 0 else (0, 0, 0, 0))
        return out


def frame_record(img, key, registration=None, pack=""):
    if registration is None:
        registration = (img.width // 2, img.height // 2)
    out = i32(img.width) + i32(img.height) + f32(registration[0]) + f32(registration[1]) + f32(1.0) + i32(0)
    out += string(key) + string(pack)
    if pack:
        return out
    mask = img.mask()
    out += i32(len(mask)) + mask
    levels = []
    level = img
    while True:
        levels.append(level)
        if level.width <= 1 and level.height <= 1:
            break
        level = level.half()
    out += i32(len(levels))
    for level in levels:
        out += i32(level.width) + i32(level.height) + level.premultiplied_bytes()
    return out


def sprite_file(img, key, registration=None, anims=(), sub_sprites=None):
    """anims: (name, [images], frame_seconds, loop, loop_duration, maintain_last)."""
    out = bytearray()
    if sub_sprites is None:
        out += i32(0)
    else:
        out += i32(1) + i32(len(sub_sprites))
        for name, rect in sub_sprites:
            out += string(name) + b"".join(f32(v) for v in rect)
    out += frame_record(img, key, registration)
    out += i32(len(anims))
    for name, frames, seconds, loop, duration, keep in anims:
        out += string(name) + i32(len(frames)) + bytes([1 if loop else 0]) + f32(duration) + bytes([1 if keep else 0])
        for k, f in enumerate(frames):
            out += frame_record(f, "%s_%s_%d.png" % (key[:-4], name, k), registration)
        out += i32(0)
        out += i32(len(frames)) + b"".join(f32(seconds * (k + 1)) for k in range(len(frames)))
        out += i32(0) + i32(0)
    return bytes(out)


def write_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    small = Image(4, 4)
    small.paint(lambda u, v: (1, 0, 0, 1) if u < 0.5 else None)
    seeds = {
        "plain.spr": sprite_file(small, "/plain.png", (2, 2)),
        "anim.spr": sprite_file(small, "/anim.png", (1, 1),
                                anims=[("run", [small, small, small], 0.1, False, 0.0, True),
                                       ("loop", [small], 0.2, True, 1.0, False)]),
        "pack.spr": sprite_file(Image(8, 8), "/pack.png", None, sub_sprites=[("a", (0, 0, 4, 4)), ("b", (2, 2, 8, 8))]),
    }
    # A sprite whose images live in the fuzzer's pack "fz" (sub-sprites "a" and "b").
    packed = bytearray(i32(0))
    packed += i32(8) + i32(8) + f32(4) + f32(4) + f32(1) + i32(0) + string("a") + string("fz")
    packed += i32(1) + string("turn") + i32(2) + bytes([1]) + f32(0) + bytes([0])
    packed += i32(4) + i32(4) + f32(0) + f32(0) + f32(1) + i32(0) + string("b") + string("fz")
    packed += frame_record(small, "/own.png")
    packed += i32(3) + i32(1) + i32(0) + i32(1) + i32(3) + f32(0.1) + f32(0.2) + f32(0.3)
    packed += i32(1) + f32(1) + string("step") + i32(1) + f32(0.1)
    seeds["packed.spr"] = bytes(packed)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_seeds(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "seeds", "sprite"))
