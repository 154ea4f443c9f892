"""Writes assets/swfSrc/ui/levelSelect.swfd, the level select's vector art (wheel, gears, bubbles,
world images, medals, lens shutter, digits, papers, buttons, star-gate box); then
    swfwrite assets/swfSrc/ui/levelSelect.swfd assets/ui/levelSelect.swf
--root DIR writes below DIR instead of this script's tree (the stale-art check compares there)."""
import argparse
import math
import os
T = 20  # twips per design unit
out = []
def w(s): out.append(s)
def disc(i, r, c, cx=0, cy=0):
    w(f"shape {i}\n  fill solid {c}\n  use 0 1\n  ellipse {cx*T} {cy*T} {r*T} {r*T}\nend")
def rect(i, x0, y0, x1, y1, c):
    w(f"shape {i}\n  fill solid {c}\n  use 0 1\n  rect {x0*T} {y0*T} {x1*T} {y1*T}\nend")
def poly(i, pts, c):
    s = f"shape {i}\n  fill solid {c}\n  use 0 1\n  move {round(pts[0][0]*T)} {round(pts[0][1]*T)}\n"
    for x, y in pts[1:] + pts[:1]:
        s += f"  to {round(x*T)} {round(y*T)}\n"
    w(s + "end")
def gear(i, r, teeth, c):
    pts = []
    for k in range(teeth * 4):
        a = 2 * math.pi * k / (teeth * 4)
        rr = r if (k % 4) in (0, 1) else r * 0.8
        pts.append((rr * math.sin(a), -rr * math.cos(a)))
    poly(i, pts, c)
def star(i, r, c):
    pts = []
    for k in range(10):
        a = math.pi * k / 5
        rr = r if k % 2 == 0 else r * 0.42
        pts.append((rr * math.sin(a), -rr * math.cos(a)))
    poly(i, pts, c)
def sprite(i, places, frames=None):
    if frames is None:
        w(f"sprite {i} frames 1")
        for d, p in enumerate(places, 1):
            w(f"  place {d} {p}")
        w("  show\nend")
    else:
        w(f"sprite {i} frames {len(frames)}")
        for f in frames:
            for line in f:
                w("  " + line)
            w("  show")
        w("end")
exports = []
def export(i, name): exports.append(f"export {i} ui/levelSelect/{name}")

w("# The level select: the big wheel with its shadow and gears, the level bubbles with their world\n"
  "# images and medals, the lens with its shutter and medals, the paper scrolls with their big\n"
  "# digits and level art, the star-gate box and the buttons. Drawn at 20 twips a design unit.\n"
  "# Made by scripts/gen_level_select_art.py; written to assets/ui/levelSelect.swf with\n"
  "#   swfwrite assets/swfSrc/ui/levelSelect.swfd assets/ui/levelSelect.swf\n")
# Wheel: a wooden rim, eight spokes, a hub.
disc(1, 330, "92 60 34")
disc(2, 300, "150 104 60")
disc(3, 250, "118 80 44")
for k in range(4):
    a = math.pi * k / 4
    dx, dy = math.cos(a), math.sin(a)
    px, py = -dy * 12, dx * 12
    poly(4 + k, [(-dx * 245 + px, -dy * 245 + py), (dx * 245 + px, dy * 245 + py), (dx * 245 - px, dy * 245 - py), (-dx * 245 - px, -dy * 245 - py)], "150 104 60")
disc(8, 150, "70 46 26")
sprite(100, ["1", "2", "3", "4", "5", "6", "7", "8"])
export(100, "wheel")
disc(9, 340, "0 0 0 90")
sprite(101, ["9"])
export(101, "wheelShadowBackground")
gear(10, 70, 10, "170 140 70")
gear(11, 150, 16, "120 110 100")
gear(12, 90, 12, "200 170 60")
disc(13, 25, "60 50 40")
sprite(102, ["10", "13"]); export(102, "smallGear")
sprite(103, ["11", "13"]); export(103, "bigGear")
star(14, 40, "255 240 200")
sprite(104, ["12", "14"]); export(104, "logoGear")
def ring(i, r0, r1, c):
    w(f"shape {i}\n  fill solid {c}\n  use 0 1\n  ellipse 0 0 {r0*T} {r0*T}\n  use 1 0\n  ellipse 0 0 {r1*T} {r1*T}\nend")
# Level bubbles: reachable (four looks for the button), locked.
looks = {"idle": "236 226 196", "hover": "255 244 170", "depressed": "214 190 120", "selected": "190 220 255"}
ring(20, 50, 30, "60 44 30")
disc(25, 40, "120 120 120")
rect(26, -14, -6, 14, 20, "60 60 60")
disc(27, 9, "60 60 60", 0, -8)
# The world image shows through the bubble's glass: a ring (its inner edge drawn the other way
# round leaves the middle unfilled) over a faint tint.
def ring(i, r0, r1, c):
    w(f"shape {i}\n  fill solid {c}\n  use 0 1\n  ellipse 0 0 {r0*T} {r0*T}\n  use 1 0\n  ellipse 0 0 {r1*T} {r1*T}\nend")
# The glass is part of the button: a press anywhere on the bubble, its world image too, lands.
disc(28, 30, "255 255 255 40")
for n, (look, col) in enumerate(looks.items()):
    ring(21 + n, 44, 30, col)
    sprite(111 + n, ["20", "28", str(21 + n)]); export(111 + n, "theBigWheel/theLevelBubbles/bubble_" + look)
sprite(110, ["20", "28", "21"]); export(110, "theBigWheel/theLevelBubbles/bubble")
# The hover mark: a gold halo round the bubble under the pointer, shown only while it is hovered.
ring(29, 64, 51, "255 206 60 230")
sprite(116, ["29"]); export(116, "theBigWheel/theLevelBubbles/hoverMark")
sprite(115, ["20", "25", "26", "27"]); export(115, "theBigWheel/theLevelBubbles/bubbleLocked")
# World images: a round window on each world. The second world's slot shows the frozen coast:
# white peaks of ice under a pale sky.
worlds = {"jungle": ("70 150 60", "30 90 30"), "village": ("150 190 225", "245 250 255"), "ice": ("200 230 250", "120 170 220"), "lab": ("140 140 170", "90 200 120")}
for n, (world, (sky, mark)) in enumerate(worlds.items()):
    disc(30 + 2 * n, 22, sky)
    poly(31 + 2 * n, [(-14, 12), (0, -14), (14, 12)], mark)
    sprite(120 + n, [str(30 + 2 * n), str(31 + 2 * n)]); export(120 + n, "lvlbugWorldImgs/" + world)
# Medals, small on the bubbles and large in the lens.
medals = {"none": ("80 80 90", None), "bronze": ("190 120 65", "230 170 110"), "silver": ("200 205 215", "245 248 252"), "gold": ("230 180 40", "255 235 120")}
for n, (medal, (face, mark)) in enumerate(medals.items()):
    disc(40 + 4 * n, 12, face)
    disc(41 + 4 * n, 40, face)
    small, large = [str(40 + 4 * n)], [str(41 + 4 * n)]
    if mark:
        star(42 + 4 * n, 9, mark); star(43 + 4 * n, 30, mark)
        small.append(str(42 + 4 * n)); large.append(str(43 + 4 * n))
    sprite(130 + n, small); export(130 + n, "theBigWheel/theLevelBubbles/medal/" + medal)
    sprite(135 + n, large); export(135 + n, "theBigWheel/theLenseHousing/medals/" + medal)
# Lens housing and its shutter: "close" grows a dark iris over the glass; played backwards it opens.
disc(60, 135, "80 70 60")
disc(61, 118, "170 210 230 120")
sprite(140, ["60", "61"]); export(140, "theBigWheel/theLenseHousing/housing")
disc(62, 118, "30 26 24")
sprite(141, []); export(141, "lenseShutter")
frames = []
for f in range(7):
    s = max(0.02, f / 6)
    frames.append([f"place 1 62 matrix {s:.3f} 0 0 {s:.3f} 0 0" if f == 0 else f"modify 1 matrix {s:.3f} 0 0 {s:.3f} 0 0"])
sprite(142, None, frames); export(142, "lenseShutter_close")
# Empty sprites: attach points and text labels (their bases carry the rest).
sprite(150, []); export(150, "thenumbers/attachNext")
sprite(151, []); export(151, "label")
# Big digits: seven segments, 40 x 70, drawn from x 0; the next digit attaches 50 to the right.
seg = {"a": (4, -35, 36, -29), "b": (30, -33, 36, -1), "c": (30, 1, 36, 33), "d": (4, 29, 36, 35), "e": (4, 1, 10, 33), "f": (4, -33, 10, -1), "g": (4, -3, 36, 3)}
for n, (k, r) in enumerate(seg.items()):
    rect(70 + n, *r, "60 40 25")
# A seven-segment one is a lone bar at the right edge and a dash a full-width bar, so "1-1" read
# "|- |": the one is drawn as a one, a stem in the middle with a flag and a foot, and the dash is
# short and stands clear of its neighbours.
poly(77, [(14, -35), (24, -35), (24, 29), (32, 29), (32, 35), (6, 35), (6, 29), (14, 29), (14, -22), (5, -15), (5, -24)], "60 40 25")
rect(78, 10, -4, 30, 4, "60 40 25")
glyphs = {"0": "abcdef", "1": None, "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "dash": None}
keys = list(seg)
for n, (name, segs) in enumerate(glyphs.items()):
    shapes = [str(70 + keys.index(s)) for s in segs] if segs else ["77" if name == "1" else "78"]
    sprite(160 + n, shapes + ["150 at 1000 0 name attachNext"]); export(160 + n, "thenumbers/large" + name)
# Paper scroll and its level art.
rect(80, -230, -150, 230, 150, "236 222 186")
rect(81, -240, -160, 240, -140, "200 180 140")
rect(82, -240, 140, 240, 160, "200 180 140")
sprite(180, ["80", "81", "82"]); export(180, "paperscroll/paper")
# Shapes 228 on: the ones after 84 belong to the buttons.
for n, (world, (sky, mark)) in enumerate(worlds.items()):
    rect(228 + 2 * n, -100, -55, 100, 55, sky)
    poly(229 + 2 * n, [(-100, 55), (-40, -20), (10, 30), (60, -35), (100, 55)], mark)
    sprite(181 + n, [str(228 + 2 * n), str(229 + 2 * n)]); export(181 + n, "paperscroll/levelArt/" + world)
# The lock on the paper of a level not yet reachable, as on its bubble: a grey veil over the level
# art and a padlock on it (drawn about the art's centre, where the paper's "lockMark" sits).
rect(240, -104, -59, 104, 59, "70 70 80 190")
w(f"shape 241\n  fill solid 50 50 56\n  use 0 1\n  ellipse 0 {-12*T} {24*T} {24*T}\n  use 1 0\n  ellipse 0 {-12*T} {15*T} {15*T}\nend")
rect(242, -32, -14, 32, 38, "150 150 158")
disc(243, 7, "40 40 46", 0, 6)
rect(244, -3, 6, 3, 26, "40 40 46")
sprite(245, ["240", "241", "242", "243", "244"]); export(245, "paperscroll/lock")
# Buttons: a frame and a face of the look's colour.
rect(90, -110, -35, 110, 35, "40 30 20")
blooks = {"idle": "120 170 90", "hover": "230 200 90", "depressed": "190 140 60", "selected": "110 160 230"}
for n, (look, col) in enumerate(blooks.items()):
    rect(91 + n, -104, -29, 104, 29, col)
    sprite(191 + n, ["90", str(91 + n)]); export(191 + n, "button_" + look)
sprite(190, ["90", "91"]); export(190, "button")
# The look of the button Enter takes (Go): ringed with a light band in a dark edge; under the
# pointer and pressed the ring stays round the hover and depressed faces.
rect(225, -119, -44, 119, 44, "24 26 32")
rect(226, -116, -41, 116, 41, "250 250 250")
sprite(227, ["225", "226", "90", "91"]); export(227, "button_focused")
sprite(250, ["225", "226", "90", "92"]); export(250, "button_focusedHover")
sprite(251, ["225", "226", "90", "93"]); export(251, "button_focusedDepressed")
# The step buttons: small round buttons with their arrow drawn on, narrow enough to stand at the
# screen's edges beside the paper scrolls instead of on them.
disc(206, 44, "40 30 20")
arrows = {"stepPrev": [(14, -24), (14, 24), (-18, 0)], "stepNext": [(-14, -24), (-14, 24), (18, 0)]}
for n, (look, col) in enumerate(blooks.items()):
    disc(207 + n, 38, col)
for k, (name, pts) in enumerate(arrows.items()):
    poly(212 + k, pts, "250 245 230")
    sprite(215 + 5 * k, ["206", "207", str(212 + k)]); export(215 + 5 * k, name)
    for n, look in enumerate(blooks):
        sprite(216 + 5 * k + n, ["206", str(207 + n), str(212 + k)]); export(216 + 5 * k + n, name + "_" + look)
sprite(195, ["90", "91", "151 name label"]); export(195, "skipButton")
for n, (look, col) in enumerate(blooks.items()):
    sprite(200 + n, ["90", str(91 + n)]); export(200 + n, "skipButton_" + look)
# Star-gate box: a panel with the hint, the stars needed and a skip button.
rect(96, -320, -140, 320, 140, "30 30 44 235")
rect(97, -310, -130, 310, 130, "60 60 90 240")
star(98, 26, "255 220 90")
w("sprite 196 frames 1\n  place 1 96\n  place 2 97\n  place 3 98 at -5400 0\n  place 4 151 at 0 -1600 name labelHint\n"
  "  place 5 151 at 0 -200 name labelStars\n  place 6 195 at 0 1500 name buttonSkip\n  show\nend")
export(196, "starGateInfoBox")
# Star count holder.
w("sprite 197 frames 1\n  place 1 98\n  place 2 151 at 1900 0 name labelStars\n  show\nend")
export(197, "starCount")
w("")
out.extend(exports)
parser = argparse.ArgumentParser()
parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
path = os.path.join(parser.parse_args().root, "assets", "swfSrc", "ui", "levelSelect.swfd")
os.makedirs(os.path.dirname(path), exist_ok=True)
open(path, "w").write("\n".join(out) + "\n")
