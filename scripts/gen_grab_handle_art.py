"""Writes assets/swfSrc/ui/grabDingus.swfd, the art of the grab tool's handle (five round buttons
with the looks "idle", "hover", "depressed" and "selected") and of its rotation markers (the pivot
and the pointer end); then
    swfwrite assets/swfSrc/ui/grabDingus.swfd assets/ui/grabDingus.swf
--root DIR writes below DIR instead of this script's tree (the stale-art check compares there)."""
import argparse
import math
import os

T = 20  # twips per design unit
out = []


def w(s):
    out.append(s)


def disc(i, r, c, cx=0, cy=0):
    w(f"shape {i}\n  fill solid {c}\n  use 0 1\n  ellipse {round(cx*T)} {round(cy*T)} {round(r*T)} {round(r*T)}\nend")


def polys(i, shapes, c):
    """One shape of several closed polygons in one colour."""
    s = f"shape {i}\n  fill solid {c}\n  use 0 1\n"
    for pts in shapes:
        s += f"  move {round(pts[0][0]*T)} {round(pts[0][1]*T)}\n"
        for x, y in pts[1:] + pts[:1]:
            s += f"  to {round(x*T)} {round(y*T)}\n"
    w(s + "end")


def rotated(pts, a):
    c, s = math.cos(a), math.sin(a)
    return [(x * c - y * s, x * s + y * c) for x, y in pts]


def moved(pts, dx, dy):
    return [(x + dx, y + dy) for x, y in pts]


def arrow_heads(reach, size):
    """Four arrow heads pointing out along the axes."""
    head = [(0, -reach), (size, -reach + size), (-size, -reach + size)]
    return [rotated(head, k * math.pi / 2) for k in range(4)]


def arc_arrow(r, width, start, sweep, head):
    """A band along a circle from start over sweep (radians), ending in an arrow head."""
    n = 10
    outer, inner = [], []
    for k in range(n + 1):
        a = start + sweep * k / n
        outer.append(((r + width / 2) * math.cos(a), (r + width / 2) * math.sin(a)))
        inner.append(((r - width / 2) * math.cos(a), (r - width / 2) * math.sin(a)))
    band = outer + inner[::-1]
    end = start + sweep
    tip_a = end + math.copysign(head / r, sweep)
    tip = (r * math.cos(tip_a), r * math.sin(tip_a))
    o = ((r + head * 0.8) * math.cos(end), (r + head * 0.8) * math.sin(end))
    i = ((r - head * 0.8) * math.cos(end), (r - head * 0.8) * math.sin(end))
    return [band, [o, tip, i]]


def square(cx, cy, h):
    return [(cx - h, cy - h), (cx + h, cy - h), (cx + h, cy + h), (cx - h, cy + h)]


def cross(reach, half_width, a):
    """A plus sign turned by a, as one outline (no overlap to show through when faded)."""
    L, h = reach, half_width
    pts = [(-h, -L), (h, -L), (h, -h), (L, -h), (L, h), (h, h), (h, L), (-h, L), (-h, h), (-L, h), (-L, -h),
           (-h, -h)]
    return rotated(pts, a)


w("# The grab tool's handle and rotation markers. The handle's five round buttons: move the piece\n"
  "# (the middle one), move its welded group, turn the piece, turn the group, delete the piece; each\n"
  "# has the looks \"idle\", \"hover\", \"depressed\" and \"selected\". The markers: the pivot, whose\n"
  "# arm shows the piece's angle, and the pointer end. Drawn at 20 twips a design unit (the bases in\n"
  "# objects/swfBases/ui/grabDingus scale by 0.05). Made by scripts/gen_grab_handle_art.py; written\n"
  "# to assets/ui/grabDingus.swf with\n"
  "#   swfwrite assets/swfSrc/ui/grabDingus.swfd assets/ui/grabDingus.swf\n")

GLYPH = "245 245 240"
RIM = "25 30 40 235"
# Button families: face colours of the looks idle, hover and depressed.
FACES = {
    "move": ("60 120 200", "105 165 240", "35 80 150"),
    "turn": ("60 160 85", "105 210 125", "35 115 55"),
    "delete": ("190 55 45", "235 95 80", "135 30 25"),
}
BUTTONS = [
    # name, radius, family, glyph polygons
    ("buttonTranslate", 12, "move", arrow_heads(9, 4) + [square(0, 0, 2.5)]),
    ("buttonTranslateMore", 10, "move",
     arrow_heads(8, 3) + [square(-2, -2, 2), square(2.5, 2.5, 2)]),
    ("buttonRotate", 10, "turn", arc_arrow(5.5, 2.2, math.pi * 0.9, math.pi * 1.3, 3)),
    ("buttonRotateMore", 10, "turn",
     arc_arrow(6, 2, math.pi * 1.1, math.pi * 0.7, 2.6) + arc_arrow(6, 2, math.pi * 0.1, math.pi * 0.7, 2.6)),
    ("buttonDelete", 10, "delete", [cross(7, 1.6, math.pi / 4)]),
]
LOOKS = ("idle", "hover", "depressed")

shape_id = 1
sprite_id = 100
exports = []
for name, r, family, glyph in BUTTONS:
    rim = shape_id
    disc(rim, r, RIM)
    faces = []
    for k, colour in enumerate(FACES[family]):
        disc(rim + 1 + k, r - 1.5, colour)
        faces.append(rim + 1 + k)
    # Each polygon of the glyph is a shape of its own, so that overlaps stay filled.
    glyph_ids = []
    for k, pts in enumerate(glyph):
        polys(rim + 4 + k, [pts], GLYPH)
        glyph_ids.append(rim + 4 + k)
    shape_id += 4 + len(glyph)
    # The base sprite and its looks; "selected" looks as "idle".
    for look, face in [(None, faces[0])] + list(zip(LOOKS, faces)) + [("selected", faces[0])]:
        places = "".join(f"  place {d} {c}\n" for d, c in enumerate([rim, face] + glyph_ids, 1))
        w(f"sprite {sprite_id} frames 1\n{places}  show\nend")
        exports.append(f"export {sprite_id} ui/grabDingus/{name}" + (f"_{look}" if look else ""))
        sprite_id += 1

# The pivot: a ring round a dot, with an arm along the piece's y axis (up when it is level).
disc(shape_id, 9, "30 30 35 230")
disc(shape_id + 1, 6.5, "250 225 120")
disc(shape_id + 2, 2.2, "30 30 35 230")
polys(shape_id + 3, [[(-1.2, -17), (1.2, -17), (1.2, -6.5), (-1.2, -6.5)]], "250 225 120")
polys(shape_id + 4, [[(0, -21), (3, -16), (-3, -16)]], "250 225 120")
w(f"sprite {sprite_id} frames 1\n  place 1 {shape_id + 3}\n  place 2 {shape_id + 4}\n  place 3 {shape_id}\n"
  f"  place 4 {shape_id + 1}\n  place 5 {shape_id + 2}\n  show\nend")
exports.append(f"export {sprite_id} ui/grabDingus/dingus")
sprite_id += 1
shape_id += 5
# The pointer end, which stands in for the hidden pointer: a small bright disc in a dark ring.
disc(shape_id, 6, "30 30 35 230")
disc(shape_id + 1, 4, "255 245 200")
w(f"sprite {sprite_id} frames 1\n  place 1 {shape_id}\n  place 2 {shape_id + 1}\n  show\nend")
exports.append(f"export {sprite_id} ui/grabDingus/dingusEnd")

out.extend(exports)
parser = argparse.ArgumentParser()
parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
path = os.path.join(parser.parse_args().root, "assets", "swfSrc", "ui", "grabDingus.swfd")
os.makedirs(os.path.dirname(path), exist_ok=True)
open(path, "w").write("\n".join(out) + "\n")
