"""Writes the battle levels' scenery as vector art descriptions, one file per set:
    assets/swfSrc/scenery/jungle.swfd        (world 1: the jungle)
    assets/swfSrc/scenery/frozenCoast.swfd   (the frozen coast)
    assets/swfSrc/scenery/stoneHarbour.swfd  (the frozen coast's walled stone harbour)
then
    swfwrite --tree assets/swfSrc assets
turns them into assets/scenery/*.swf. --root DIR writes below DIR instead of this script's tree.

Each world exports one sprite per depth layer, back to front: sky, sun, clouds, far, mid, near,
ground. The stone harbour lies on the frozen coast and shares its sun and clouds: it exports its
sky (the coast's, down to its own far ranges) and the four nearer layers. The templates in objects/templs/level/scenery give every layer its parallax plane (see
the table there); the layout below assumes them. Coordinates are design units, drawn at 20 twips
a unit, y growing downward; the battlefield's floor, where the ships stand, is y = 0.

The ground layer draws the outline of the levels' ground body, which it reads from
objects/templs/level/ground.xml: the floor, and the bank that rises at each end of it, from an
upright lip, to a shelf.

The distant layers follow the camera sideways only (their parallax is on x), so each stands at a
fixed height behind the battlefield and hides the foot of the one behind it: every layer stops
just below the top of the solid part of the layer in front of it, and nothing is drawn twice
that need not be. The sky lies in the far ranges' plane and stops at their outline; within a
layer, what is drawn over something else starts that something a little under its own edge. Every pixel drawn costs, and drawing is done in software on some machines.

Every layer spans what the battle camera can ever show of it. The camera keeps its view inside
x -9000 .. 9200, y -5500 .. 200, at most 5700 units high and so at most 10133 wide; a layer whose
parallax scale is s is seen, in its own frame, within
    x -(1 - s) 9000 - 5067 s .. (1 - s) 9200 + 5067 s.

Outlines are cut into narrow upright strips: a long outline filled in one piece becomes long
thin triangles across the whole screen, which cost far more to draw than their area.

Only python3's standard library; the same input always writes the same bytes.
"""
import argparse
import math
import os
import xml.etree.ElementTree as ET

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
T = 20  # twips per design unit
MAX_STEP = 65535  # the longest straight edge an SWF shape record holds, per axis, in twips
STRIP = 240  # the widest strip an outline is cut into, in design units
# How far the sky reaches under the top of the far ranges, in design units: they lie in one plane,
# so a little hides the seam.
SKY_UNDER = 12
# The ground the ships stand on carries small things (tufts, stones, drifts) drawn at the size of
# the ships' pieces, which are 100 units across: PIECE scales the sizes they were first drawn at.
PIECE = 2.5

# The battle camera's limits, and half the view it shows at its widest.
VIEW_LEFT, VIEW_RIGHT, VIEW_TOP, VIEW_BOTTOM = -9000.0, 9200.0, -5500.0, 200.0
HALF_W = 5067.0


def span(s, margin):
    """The x range of a layer of parallax scale s that the camera can show, widened by margin."""
    return (-(1 - s) * -VIEW_LEFT - HALF_W * s - margin, (1 - s) * VIEW_RIGHT + HALF_W * s + margin)


def hash01(seed, i):
    """A fixed pseudo-random number in [0, 1) for an integer lattice point."""
    h = (i * 374761393 + seed * 668265263 + 0x9E3779B9) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def noise(seed, x):
    """Smooth value noise in [0, 1)."""
    i = math.floor(x)
    t = x - i
    t = t * t * (3 - 2 * t)
    a, b = hash01(seed, i), hash01(seed, i + 1)
    return a + (b - a) * t


def fbm(seed, x, octaves=4):
    """Noise summed over octaves, in [0, 1)."""
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += amp * noise(seed + 97 * o, x * (2 ** o))
        norm += amp
        amp *= 0.5
    return total / norm


class Rng:
    """A small linear congruential generator, so that the art never depends on Python's own."""

    def __init__(self, seed):
        self.s = seed & 0x7FFFFFFF

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s / 2147483648.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()

    def pick(self, seq):
        return seq[min(len(seq) - 1, int(self.next() * len(seq)))]


def mix(c0, c1, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


def colour(c):
    return " ".join(str(int(v)) for v in c)


class Doc:
    """One .swfd: shapes, one sprite per exported layer."""

    def __init__(self, world, header):
        self.world = world
        self.out = [header]
        self.next_id = 1
        self.layer = None
        # Added to the y of everything drawn: things drawn standing on y = 0 stand on a shelf.
        self.raise_by = 0.0

    # Shapes, each added to the layer being built. Overlapping parts of one fill would cancel out
    # (fills are odd-winding), so every piece is a shape of its own.
    def _shape(self, fill_lines, body):
        sid = self.next_id
        self.next_id += 1
        self.out.append("shape %d" % sid)
        self.out.extend("  " + f for f in fill_lines)
        self.out.append("  use 0 1")
        self.out.extend(body)
        self.out.append("end")
        self.layer.append(sid)
        return sid

    def _path(self, pts):
        """A closed outline; long edges are cut into pieces an SWF edge record can hold."""
        tw = [(int(round(x * T)), int(round((y + self.raise_by) * T))) for x, y in pts]
        clean = [tw[0]]
        for p in tw[1:]:
            if p != clean[-1]:
                clean.append(p)
        if len(clean) > 1 and clean[-1] == clean[0]:
            clean.pop()
        body = ["move %d %d" % clean[0]]
        for (x0, y0), (x1, y1) in zip(clean, clean[1:] + clean[:1]):
            n = max(1, -(-max(abs(x1 - x0), abs(y1 - y0)) // MAX_STEP))
            for k in range(1, n + 1):
                body.append("to %d %d" % (x0 + (x1 - x0) * k // n, y0 + (y1 - y0) * k // n))
        return body

    def poly(self, pts, c):
        if len(pts) >= 3:
            self._shape(["fill solid " + colour(c)], self._path(pts))

    def ellipse(self, cx, cy, rx, ry, c):
        self._shape(["fill solid " + colour(c)],
                    ["ellipse %d %d %d %d" % (round(cx * T), round((cy + self.raise_by) * T), max(1, round(rx * T)),
                                               max(1, round(ry * T)))])

    def vgrad_poly(self, pts, stops):
        """A polygon shaded from top to bottom: stops are (y, colour) in increasing y."""
        y0, y1 = stops[0][0], stops[-1][0]
        # The gradient square (-16384 .. 16384 twips) laid along y from y0 to y1.
        span = (y1 - y0) * T / 32768.0
        mid = (y0 + y1) * 0.5 * T
        fill = "fill linear 0 %.6f 1 0 0 %d" % (span, round(mid))
        for y, c in stops:
            ratio = int(round(255 * (y - y0) / (y1 - y0)))
            fill += " stop %d %s" % (ratio, colour(c) if len(c) == 4 else colour(tuple(c) + (255,)))
        self._shape([fill], self._path(pts))

    def begin_layer(self):
        self.layer = []

    def end_layer(self, name):
        sprite = self.next_id
        self.next_id += 1
        self.out.append("sprite %d frames 1" % sprite)
        for depth, sid in enumerate(self.layer, 1):
            self.out.append("  place %d %d" % (depth, sid))
        self.out.append("  show")
        self.out.append("end")
        self.out.append("export %d scenery/%s/%s" % (sprite, self.world, name))
        self.layer = None

    def text(self):
        return "\n".join(self.out) + "\n"


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def blob(cx, cy, rx, ry, n=12, rng=None, wobble=0.0, rot=0.0):
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n + rot
        r = 1.0 + (rng.uniform(-wobble, wobble) if rng else 0.0)
        pts.append((cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)))
    return pts


def sample(x0, x1, step, y_at):
    """Points (x, y_at(x)) from x0 to x1, about step apart, both ends included."""
    n = max(1, int(math.ceil((x1 - x0) / step)))
    return [(x0 + (x1 - x0) * k / n, y_at(x0 + (x1 - x0) * k / n)) for k in range(n + 1)]


def strips(d, top, bottom, c, grad=None):
    """Fills from the outline top (points of increasing x) down to bottom: a y, or a list of points
    under the same xs, in strips at most STRIP wide; in colour c, or shaded by height as grad gives
    (stops as for vgrad_poly)."""
    i = 0
    while i < len(top) - 1:
        j = i + 1
        while j < len(top) - 1 and top[j + 1][0] - top[i][0] <= STRIP:
            j += 1
        if isinstance(bottom, list):
            under = bottom[i:j + 1][::-1]
        else:
            under = [(top[j][0], bottom), (top[i][0], bottom)]
        if grad:
            d.vgrad_poly(top[i:j + 1] + under, grad)
        else:
            d.poly(top[i:j + 1] + under, c)
        i = j


def bumps(rng, x0, x1, base_at, width, height=(0.28, 0.45)):
    """An outline of rounded crowns (tree tops, drifts) standing on base_at(x), of increasing x."""
    pts = []
    x = x0
    while x < x1:
        w = rng.uniform(*width)
        h = w * rng.uniform(*height)
        for k in range(6):
            t = k / 6
            pts.append((x + w * t, -base_at(x + w * t) - h * math.sin(math.pi * t)))
        x += w
    pts.append((x, -base_at(x)))
    return pts


def ribbon(path, widths):
    """A strip along a polyline, widths[i] wide at path[i]."""
    left, right = [], []
    for i, (x, y) in enumerate(path):
        a = path[max(0, i - 1)]
        b = path[min(len(path) - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln, dx / ln
        w = widths[i] * 0.5
        left.append((x + nx * w, y + ny * w))
        right.append((x - nx * w, y - ny * w))
    return left + right[::-1]


def bezier(p0, p1, p2, n):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]) for t in (k / n for k in range(n + 1))]


def sky(d, top_colour, stops, y1, ranges):
    """The sky from above the highest view down to the far ranges' outline (ranges: its points, of
    increasing x), and never below y1, shaded by height: stops are (y, colour). The sky lies in the
    ranges' plane: shaded by height alone it looks the same in any plane, and there it can stop
    where they begin, so that nothing of it is drawn behind them."""
    y0 = VIEW_TOP - 400
    strips(d, [(x, y0) for x, _ in ranges], [(x, min(y1, y + SKY_UNDER)) for x, y in ranges], None,
           [(y0, top_colour)] + stops + [(y1, stops[-1][1])])


def sun(d, cx, cy, core, glow, squash=1.0):
    """A sun in a soft glow: rings of faint light, brighter towards the middle."""
    for r in (330, 240, 165):
        d.ellipse(cx, cy, r, r * squash, glow + (22,))
    d.ellipse(cx, cy, 105, 105, core)


def cloud(d, rng, cx, cy, w, light, shade):
    """A heap of puffs on a flat base: the shaded lower row first, then the lit tops."""
    n = int(3 + w / 160)
    for k in range(n):
        t = (k + 0.5) / n
        r = w * rng.uniform(0.10, 0.15) * (1.0 - 0.5 * abs(t - 0.5))
        d.ellipse(cx - w / 2 + w * t, cy - r * 0.35, r * 1.3, r * 0.7, shade)
    for k in range(n - 1):
        t = (k + 1) / n
        r = w * rng.uniform(0.12, 0.19) * (1.0 - 0.7 * abs(t - 0.5))
        d.ellipse(cx - w / 2 + w * t + rng.uniform(-20, 20), cy - r * 0.9, r, r * 0.85, light)


def ground_top():
    """The top of the levels' ground body, left to right, as objects/templs/level/ground.xml gives
    it: each convex piece's top edge, the corners above their common bottom. Where two pieces meet
    at different heights the ground stands up in an upright face: both its ends are corners, at the
    same x."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "objects", "templs", "level", "ground.xml")
    pieces = [[tuple(float(v) for v in e.text.replace(",", " ").split()) for e in poly.findall("vertices/entry")]
              for poly in ET.parse(path).findall(".//shapeSource/shape/multi/entry/convexPoly")]
    bottom = max(y for piece in pieces for _, y in piece)
    top = []
    for edge in sorted(sorted(p for p in piece if p[1] < bottom) for piece in pieces):
        for p in edge:
            if not top or p != top[-1]:
                top.append(p)
    return top


GROUND_TOP = ground_top()


def ground_at(x):
    """The height of the ground's top at x: the floor is 0, the banks rise from it; at an upright
    face, its top."""
    pts = GROUND_TOP
    if x <= pts[0][0]:
        return pts[0][1]
    if x >= pts[-1][0]:
        return pts[-1][1]
    top = None
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        if xa <= x <= xb:
            y = ya + (yb - ya) * (x - xa) / (xb - xa) if xb > xa else min(ya, yb)
            top = y if top is None else min(top, y)
    return top


def ground_line(x0, x1, step):
    """The ground's top from x0 to x1: every corner of the outline (both ends of an upright face),
    and points about step apart between them."""
    # Beyond its ends the outline runs on level.
    first, last = GROUND_TOP[0], GROUND_TOP[-1]
    outline = [(min(x0, first[0]) - 1, first[1])] + GROUND_TOP + [(max(x1, last[0]) + 1, last[1])]
    pts = []
    for (xa, ya), (xb, yb) in zip(outline, outline[1:]):
        if xb == xa:
            if x0 < xa < x1:
                pts += [p for p in ((xa, ya), (xb, yb)) if p != pts[-1]]
            continue
        a, b = max(xa, x0), min(xb, x1)
        if a >= b:
            continue
        at = lambda x: ya + (yb - ya) * (x - xa) / (xb - xa)
        for p in sample(a, b, step, at):
            if not pts or p[0] > pts[-1][0]:
                pts.append(p)
    return pts


def banks(x0, x1):
    """The x ranges, within x0 .. x1, where the ground rises above the floor: one per bank."""
    out, start = [], None
    for x, y in ground_line(x0, x1, 20):
        if y < -0.5 and start is None:
            start = x
        elif y >= -0.5 and start is not None:
            out.append((start, x))
            start = None
    if start is not None:
        out.append((start, x1))
    return out


def bank_faces(x0, x1, reach=1500):
    """The parts of the banks within reach of the floor: their slopes and cliffs and the edge of
    the shelf above, where the battle camera looks; the shelves beyond are drawn plainer."""
    out = []
    for b0, b1 in banks(x0, x1):
        out.append((max(b0, b1 - reach), b1) if ground_at(b1 + 1) >= -0.5 else (b0, min(b1, b0 + reach)))
    return out


def bank_bodies(d, x0, x1, stops):
    """Fills each bank from its top down into the floor, shaded by height: stops as for vgrad_poly."""
    for b0, b1 in banks(x0, x1):
        line = ground_line(b0, b1, 60)
        i = 0
        while i < len(line) - 1:
            j = min(len(line) - 1, i + 4)
            d.vgrad_poly(line[i:j + 1] + [(line[j][0], 40), (line[i][0], 40)], stops)
            i = j


def bank_courses(d, rng, x0, x1, first, last, spacing, thick, c):
    """Level bands across the faces of the banks (strata, layers of ice, courses of stone): one
    every spacing from first up to last, each thick, wavy, drawn where the bank stands above it."""
    y = first
    while y > last:
        for b0, b1 in bank_faces(x0, x1):
            inside = [x for x, top in ground_line(b0, b1, 20) if top < y - thick - 4]
            if len(inside) > 1:
                band = sample(inside[0], inside[-1], 40, lambda x: y + 6 * (fbm(int(-y), x / 300.0) - 0.5))
                strips(d, band, [(x, yy + thick * rng.uniform(0.7, 1.0)) for x, yy in band], c)
        y -= spacing


def on_shelves(d, x0, x1, draw):
    """Calls draw(s0, s1) with the layer raised onto the shelf above each bank, for the part of the
    shelf the battle camera looks at (within the banks' faces), kept back from its edge: what draw
    puts there must stay within s0 .. s1, so that nothing hangs over the bank."""
    highest = min(y for _, y in GROUND_TOP)
    for b0, b1 in bank_faces(x0, x1, 2600):
        shelf = [x for x, y in ground_line(b0, b1, 20) if y <= highest + 0.5]
        if len(shelf) > 1 and shelf[-1] - shelf[0] > 800:
            d.raise_by = highest
            draw(shelf[0] + 400, shelf[-1] - 400)
            d.raise_by = 0.0


def gentle(x, w):
    """Whether the ground's top from x to x + w is gentle enough for things to stand on it."""
    return abs(ground_at(x + w) - ground_at(x)) < 0.5 * w


def on_top(x, pts):
    """Outline points drawn standing on y = 0, moved onto the ground's top at x."""
    g = ground_at(x)
    return [(px, py + g) for px, py in pts]


def earth(d, rng, x0, x1, y1, top, strata, stones, roots, under=None):
    """The ground below its top layer: earth shaded with depth, wavy strata, stones and roots. Under
    (points of increasing x from x0 to x1), when given, is where the top layer drawn later ends: the
    earth starts a little above it rather than at the floor."""
    if under:
        strips(d, [(x, y - 4) for x, y in under], y1, None, top)
    else:
        d.vgrad_poly(rect(x0, 0, x1, y1), top)
    for y, thick, c, seed in strata:
        up = sample(x0, x1, 80, lambda x: y + 14 * (fbm(seed, x / 500.0) - 0.5))
        down = [(x, yy + thick + 10 * (fbm(seed + 7, x / 430.0) - 0.5)) for x, yy in up]
        strips(d, up, down, c)
    for k in range(int((x1 - x0) / (stones[0] * PIECE))):
        sx, sy = rng.uniform(x0, x1), rng.uniform(stones[1], y1 - 10)
        r = rng.uniform(5, 15) * PIECE
        d.poly(blob(sx, sy, r * 1.4, r, 7, rng, 0.2, rng.uniform(0, 1)), rng.pick(stones[2]))
    if roots:
        for k in range(int((x1 - x0) / 500)):
            rx = rng.uniform(x0, x1)
            path = [(rx + 60 * t + 20 * math.sin(t * 6), 26 + 90 * t) for t in (i / 8 for i in range(9))]
            d.poly(ribbon(path, [9, 8, 7, 6, 5, 4, 3, 2, 1]), roots)


# --------------------------------------------------------------------------------------------
# The jungle (world 1): a warm hazy sky, blue-green volcanic ranges, hills under forest, the
# jungle's edge with its tall trees, palms and vines, and a mossy floor over layered earth.

# How high above the ground each distant layer is solid everywhere: the layer behind stops a
# little below that.
J_FAR, J_MID, J_NEAR = 420, 260, 120


J_CONES = ((-3900, 1700, 950), (-600, 1350, 750), (2700, 1750, 1050), (5200, 1250, 650))


def jungle_back(x):
    """The height of the jungle's volcanic back range."""
    h = 640 + 560 * fbm(11, x / 1900.0)
    for cx, ch, cw in J_CONES:
        h = max(h, ch * max(0.0, 1 - abs(x - cx) / cw) ** 1.25 + 100 * fbm(13, x / 300.0))
    return h


def jungle_front(x):
    """The height of the jungle's lower front range."""
    return J_FAR + 380 * fbm(21, x / 1300.0)


def jungle_sky(d):
    x0, x1 = span(0.85, 300)
    sky(d, (96, 138, 178), [(-2600, (120, 160, 194)), (-1500, (150, 184, 204)), (-700, (186, 204, 208)),
                            (-J_FAR, (204, 214, 202))], -J_FAR + 40,
        sample(x0, x1, 40, lambda x: -max(jungle_back(x), jungle_front(x))))


def jungle_sun(d):
    sun(d, 1250, -980, (252, 244, 214), (250, 240, 206))


def jungle_clouds(d):
    rng = Rng(311)
    x0, x1 = span(0.9, 300)
    x = x0
    while x < x1:
        w = rng.uniform(320, 760)
        cloud(d, rng, x + w / 2, rng.uniform(-2900, -1100), w, (234, 238, 232), (214, 222, 222))
        x += w + rng.uniform(350, 1100)


def jungle_far(d):
    x0, x1 = span(0.85, 300)
    y1 = -J_MID + 30
    back = sample(x0, x1, 40, lambda x: -jungle_back(x))
    front = sample(x0, x1, 40, lambda x: -jungle_front(x))
    # The back range stops a little under the front one, which is drawn over it.
    strips(d, back, [(x, max(y, min(y1, fy + 12))) for (x, y), (_, fy) in zip(back, front)], (160, 180, 186))
    # The crater rims catch the light.
    for cx, ch, cw in J_CONES:
        top = jungle_back(cx)
        d.poly([(cx - cw * 0.18, -top * 0.9), (cx - cw * 0.06, -top - 4), (cx + cw * 0.07, -top - 4),
                (cx + cw * 0.2, -top * 0.89), (cx + cw * 0.05, -top * 0.95)], (176, 194, 196))
    strips(d, front, y1, (146, 170, 168))


def jungle_mid(d):
    rng = Rng(733)
    x0, x1 = span(0.65, 300)
    y1 = -J_NEAR + 30

    def hill(x):
        return J_MID + 60 + 380 * fbm(31, x / 2300.0, 3)

    # Tall emergent trees stand out of the forest.
    x = x0
    while x < x1:
        x += rng.uniform(600, 1500)
        top = hill(x) + rng.uniform(230, 380)
        d.poly([(x - 9, -hill(x) + 30), (x - 5, -top), (x + 5, -top), (x + 9, -hill(x) + 30)], (104, 126, 110))
        for k in range(3):
            d.ellipse(x + rng.uniform(-70, 70), -top - rng.uniform(-10, 25), rng.uniform(70, 120), rng.uniform(30, 45),
                      (102, 136, 112))
    strips(d, bumps(rng, x0, x1, lambda x: hill(x) - 60, (60, 150)), y1, (110, 144, 118))


def jungle_tree(d, rng, x, height):
    lean = rng.uniform(-40, 40)
    trunk = (92, 94, 78)
    d.poly([(x - 30, 20), (x - 14 + lean, -height), (x + 14 + lean, -height), (x + 30, 20)], trunk)
    for side in (-1, 1):
        bx = x + lean * 0.8
        by = -height * rng.uniform(0.78, 0.9)
        d.poly([(bx, by), (bx + side * 150, by - 120), (bx + side * 160, by - 105), (bx, by + 18)], trunk)
    cx, cy = x + lean, -height - 40
    for k in range(7):
        a = math.pi * (k / 6.0)
        r = rng.uniform(100, 160)
        d.poly(blob(cx - math.cos(a) * 210, cy + 60 - math.sin(a) * 140, r, r * 0.72, 12, rng, 0.08), (80, 110, 84))
    for k in range(4):
        r = rng.uniform(70, 110)
        d.poly(blob(cx + rng.uniform(-160, 120), cy + rng.uniform(-100, 10), r, r * 0.7, 12, rng, 0.08), (94, 124, 94))
    # Vines hang from the crown.
    for k in range(int(rng.uniform(1, 4))):
        vx = cx + rng.uniform(-200, 200)
        length = rng.uniform(220, 480)
        path = [(vx + 14 * math.sin(t * 5 + k), cy + 60 + length * t) for t in (i / 8 for i in range(9))]
        d.poly(ribbon(path, [6] * 8 + [2]), (80, 106, 80))


def palm(d, rng, x, height):
    bend = rng.uniform(-180, 180)
    path = bezier((x, 20), (x + bend * 0.2, -height * 0.6), (x + bend, -height), 8)
    d.poly(ribbon(path, [28 - 14 * i / 8 for i in range(9)]), (100, 98, 80))
    tx, ty = path[-1]
    for k in range(7):
        a = -math.pi * (0.05 + 0.9 * k / 6) + rng.uniform(-0.1, 0.1)
        length = rng.uniform(200, 290)
        tip = (tx + math.cos(a) * length, ty + math.sin(a) * length * 0.55 + length * 0.35)
        ctrl = (tx + math.cos(a) * length * 0.6, ty + math.sin(a) * length * 0.7 - 20)
        d.poly(ribbon(bezier((tx, ty), ctrl, tip, 6), [4, 24, 30, 28, 22, 12, 4]), (86, 116, 86))
    d.ellipse(tx, ty + 6, 18, 14, (104, 92, 68))


def fern(d, rng, x, y, size, c):
    for j in range(5):
        a = -math.pi * (0.15 + 0.7 * j / 4)
        length = size * rng.uniform(0.7, 1.2)
        tip = (x + math.cos(a) * length, y + math.sin(a) * length)
        frond = bezier((x, y), (x + math.cos(a) * length * 0.5, y + math.sin(a) * length * 0.9), tip, 4)
        d.poly(ribbon(frond, [size * f for f in (0.04, 0.15, 0.14, 0.08, 0.02)]), c)


def jungle_near(d):
    rng = Rng(1907)
    x0, x1 = span(0.4, 300)
    x = x0 - 200
    while x < x1 + 200:
        if rng.next() < 0.35:
            palm(d, rng, x, rng.uniform(560, 860))
        else:
            jungle_tree(d, rng, x, rng.uniform(860, 1350))
        x += rng.uniform(600, 1200)
    # Bushes in front of the trunks, down to the ground, and ferns before them.
    strips(d, bumps(rng, x0, x1, lambda x: J_NEAR + 130 * fbm(41, x / 700.0), (70, 170)), 20, (88, 116, 86))
    x = x0
    while x < x1:
        fern(d, rng, x, 10, rng.uniform(90, 150), (96, 124, 90))
        x += rng.uniform(300, 900)


def jungle_ground(d):
    rng = Rng(2203)
    x0, x1 = span(0.0, 400)
    y1 = VIEW_BOTTOM + 40
    earth(d, rng, x0, x1, y1, [(0, (110, 94, 66)), (120, (96, 80, 56)), (y1, (82, 68, 48))],
          ((60, 20, (118, 100, 70), 51), (122, 14, (88, 74, 52), 52), (176, 22, (104, 88, 60), 53)),
          (80, 48, ((128, 118, 100), (112, 102, 86), (140, 128, 108))), (82, 66, 46))
    # The banks: earth rising from the floor, its layers showing in their steep faces, stones and
    # roots in it.
    bank_bodies(d, x0, x1, [(-1000, (100, 84, 58)), (40, (110, 94, 66))])
    bank_courses(d, rng, x0, x1, -140, -1000, 210, 16, (90, 76, 54))
    for b0, b1 in bank_faces(x0, x1):
        for k in range(int((b1 - b0) / 300)):
            sx = rng.uniform(b0, b1)
            sy = rng.uniform(ground_at(sx) + 60, 0)
            r = rng.uniform(12, 24) * PIECE
            c = rng.pick(((128, 118, 100), (112, 102, 86), (140, 128, 108)))
            # Only a stone wholly in the bank, well under its face.
            if sy - r * 1.3 > max(ground_at(sx - r * 1.6), ground_at(sx), ground_at(sx + r * 1.6)) + 20:
                d.poly(blob(sx, sy, r * 1.4, r, 7, rng, 0.2, rng.uniform(0, 1)), c)
    # The mossy top: its edge is the ground's top along the whole level, the banks' too.
    top = ground_line(x0, x1, 60)
    strips(d, top, [(x, y + 30 + 16 * fbm(61, x / 180.0)) for x, y in top], (94, 122, 70))
    strips(d, top, [(x, y + 5) for x, y in top], (108, 136, 80))
    # Tufts of grass rise a little above it, behind whatever stands there.
    x = x0
    while x < x1:
        w = rng.uniform(8, 16) * PIECE
        h = rng.uniform(5, 14) * PIECE
        c = rng.pick(((98, 128, 72), (90, 120, 66), (104, 134, 76)))
        if gentle(x, w):
            d.poly(on_top(x, [(x, 1), (x + w * 0.3, -h), (x + w * 0.5, -h * 0.4), (x + w * 0.75, -h * 0.85),
                              (x + w, 1)]), c)
        x += w + rng.uniform(14, 70) * PIECE

    # On the shelves above the banks the jungle begins again: its trees and palms, bushes, ferns.
    def shelf(s0, s1):
        # A crown spreads about 400 either side of its trunk, a palm's fronds about 300.
        x = s0
        while x < s1:
            if rng.next() < 0.4:
                palm(d, rng, x, rng.uniform(500, 760))
            else:
                jungle_tree(d, rng, x, rng.uniform(700, 1000))
            x += rng.uniform(500, 900)
        strips(d, bumps(rng, s0 - 250, s1 + 230, lambda x: 40 + 60 * fbm(43, x / 500.0), (60, 150)), 20, (88, 116, 86))
        x = s0
        while x < s1:
            fern(d, rng, x, 10, rng.uniform(90, 150), (96, 124, 90))
            x += rng.uniform(250, 700)
    on_shelves(d, x0, x1, shelf)


# --------------------------------------------------------------------------------------------
# The frozen coast: a pale sky, snowy ranges beyond a grey-blue sea, icebergs and a glacier's
# tongue, the ice shelf's cliffs and drifts, and a snowfield over sea ice and frozen rock.

# The far sea meets the sky at F_FAR; the near sea is solid from F_MID, the drifts from F_NEAR.
F_FAR, F_MID, F_NEAR = 260, 190, 80


FROZEN_SKY = ((142, 162, 184), [(-2600, (166, 184, 202)), (-1400, (192, 204, 216)), (-600, (214, 222, 228)),
                                 (-F_FAR, (226, 231, 234))], -F_FAR + 40)


def frozen_far_height(x):
    """The height of the frozen coast's snowy ranges."""
    return F_FAR + 200 + 1000 * fbm(71, x / 1600.0) ** 1.6 + 110 * fbm(72, x / 260.0)


def frozen_sky(d):
    x0, x1 = span(0.85, 300)
    sky(d, *FROZEN_SKY, sample(x0, x1, 30, lambda x: -frozen_far_height(x)))


def frozen_sun(d):
    sun(d, -1350, -560, (250, 248, 236), (250, 246, 232), 0.8)


def frozen_clouds(d):
    rng = Rng(4111)
    x0, x1 = span(0.9, 300)
    # Long bands of stratus, and a few soft heaps low down.
    for k in range(8):
        cy = rng.uniform(-3000, -1300)
        cx = rng.uniform(x0, x1)
        w = rng.uniform(1400, 3000)
        for j in range(3):
            d.ellipse(cx + rng.uniform(-w * 0.3, w * 0.3), cy + rng.uniform(-25, 25), w * rng.uniform(0.2, 0.32),
                      rng.uniform(22, 40), (214, 222, 230))
    x = x0
    while x < x1:
        w = rng.uniform(400, 800)
        cloud(d, rng, x + w / 2, rng.uniform(-2000, -1000), w, (232, 236, 240), (206, 214, 224))
        x += w + rng.uniform(1200, 2200)


def sea(d, rng, x0, x1, top, y1, c, streak):
    """Open water from top down to y1, with pale streaks of light on it."""
    d.poly(rect(x0, top, x1, y1), c)
    for k in range(int((x1 - x0) / 220)):
        sx, sy = rng.uniform(x0, x1), top + 6 + rng.next() ** 1.5 * (y1 - top - 12)
        w = rng.uniform(30, 160)
        d.poly([(sx - w, sy), (sx + w, sy - 1.5), (sx + w * 0.8, sy + 2.5), (sx - w * 0.7, sy + 2)], streak)


def snowy_ridge(d, x0, x1, horizon, height, rock, snow, snow_line):
    """Ranges standing on the horizon, height(x) high, with snow on their upper slopes down to a
    ragged snow line: snow_line is (its depth at the line's top, how far below the top it starts,
    its raggedness, its noise seed)."""
    depth, start, ragged, seed = snow_line
    ridge = sample(x0, x1, 30, lambda x: -height(x))
    line = [(x, y + max(10.0, depth + 0.35 * (-y - horizon - start) + ragged * (fbm(seed, x / 140.0) - 0.5)))
            for x, y in ridge]
    # The rock from a little under the snow line: the snow is drawn over it.
    strips(d, [(x, min(y - 4, -horizon + 20)) for x, y in line], -horizon + 20, rock)
    strips(d, ridge, line, snow)


def frozen_far(d):
    rng = Rng(5003)
    x0, x1 = span(0.85, 300)
    height = frozen_far_height
    snowy_ridge(d, x0, x1, F_FAR, height, (176, 190, 206), (232, 237, 241), (40, 150, 60, 73))
    for k in range(12):
        sx = rng.uniform(x0, x1)
        d.poly([(sx, -height(sx) + 30), (sx + rng.uniform(-60, 60), -F_FAR - (height(sx) - F_FAR) * 0.3),
                (sx + 8, -height(sx) + 30)], (164, 180, 198))
    # The distant sea, to the foot of the nearer water.
    sea(d, rng, x0, x1, -F_FAR, -F_MID + 30, (150, 166, 180), (182, 196, 206))


def berg(d, rng, x, base, w, h, lit, shade):
    """A tabular iceberg: a flat top, a lit face and a shaded side, its foot in the sea."""
    tilt = rng.uniform(-0.08, 0.08)
    left, right = x - w / 2, x + w / 2
    top_l, top_r = base - h * (1 + tilt), base - h * (1 - tilt)
    d.poly([(left, base + 4), (left + w * 0.04, top_l), (right - w * 0.05, top_r), (right, base + 4)], lit)
    d.poly([(right - w * 0.22, base + 4), (right - w * 0.2, top_r + h * 0.05), (right - w * 0.05, top_r),
            (right, base + 4)], shade)
    for k in range(int(w / 70)):
        cx = left + w * rng.uniform(0.1, 0.75)
        d.poly([(cx, top_l + h * 0.15), (cx + 4, top_l + h * 0.15), (cx + 2, base)], shade)


def frozen_mid(d):
    rng = Rng(6007)
    x0, x1 = span(0.65, 300)
    sea(d, rng, x0, x1, -F_MID, -F_NEAR + 30, (124, 144, 160), (160, 178, 192))
    # Icebergs, and here and there a glacier's tongue reaching into the water.
    x = x0
    while x < x1:
        x += rng.uniform(500, 1300)
        if rng.next() < 0.3:
            w = rng.uniform(700, 1200)
            h = rng.uniform(160, 240)
            top = [(x - w / 2 + w * t, -F_MID + 2 - h * (1 - abs(2 * t - 1) ** 3) - 18 * math.sin(t * 11))
                   for t in (i / 14 for i in range(15))]
            strips(d, top, -F_MID + 4, (196, 210, 222))
            for k in range(5):
                cx = x - w / 2 + w * rng.uniform(0.15, 0.85)
                d.poly([(cx, -F_MID - h * 0.7), (cx + 5, -F_MID - h * 0.7), (cx + 3, -F_MID)], (168, 186, 202))
            x += w / 2
        else:
            berg(d, rng, x, -F_MID + 2, rng.uniform(140, 380), rng.uniform(50, 140), (206, 218, 228), (172, 190, 206))


def frozen_near(d):
    rng = Rng(7013)
    x0, x1 = span(0.4, 300)
    # The ice shelf's cliffs, broken into blocks and pinnacles with snow on their tops.
    x = x0 - 100
    while x < x1 + 100:
        w = rng.uniform(180, 420)
        if rng.next() < 0.55:
            h = rng.uniform(320, 760)
            peak = x + w * rng.uniform(0.3, 0.7)
            d.poly([(x, 20), (x + w * 0.06, -h * 0.85), (peak, -h), (x + w * 0.94, -h * 0.9), (x + w, 20)],
                   rng.pick(((170, 188, 204), (178, 196, 210), (162, 182, 200))))
            d.poly([(peak, -h), (x + w * 0.94, -h * 0.9), (x + w, 20), (peak + w * 0.1, 20)], (150, 170, 190))
            for k in range(int(w / 80)):
                cx = x + w * rng.uniform(0.1, 0.8)
                d.poly([(cx, -h * rng.uniform(0.5, 0.75)), (cx + 5, -h * 0.6), (cx + 2, -F_NEAR)], (142, 164, 186))
            d.poly([(x + w * 0.04, -h * 0.8), (x + w * 0.06, -h * 0.85), (peak, -h), (x + w * 0.94, -h * 0.9),
                    (x + w * 0.9, -h * 0.84), (peak, -h * 0.92)], (226, 233, 238))
        x += w * rng.uniform(0.8, 1.6)
    # Drifts of snow banked against their feet, down to the ground.
    strips(d, bumps(rng, x0, x1, lambda x: F_NEAR + 100 * fbm(81, x / 900.0), (240, 520), (0.12, 0.25)), 20,
           (216, 225, 232))


def frozen_ground(d):
    rng = Rng(8017)
    x0, x1 = span(0.0, 400)
    y1 = VIEW_BOTTOM + 40
    top = ground_line(x0, x1, 60)
    ice = [(x, max(y + 120, 120 + 30 * fbm(91, x / 600.0))) for x, y in top]
    # Frozen rock deep down, sea ice over it, packed snow on top.
    earth(d, rng, x0, x1, y1, [(0, (104, 116, 128)), (y1, (78, 86, 98))], (), (110, 150, ((92, 102, 114), (116, 126, 138))),
          None, ice)
    # The banks: old ice, packed in layers, rising from the floor.
    bank_bodies(d, x0, x1, [(-1000, (184, 202, 218)), (40, (160, 188, 208))])
    bank_courses(d, rng, x0, x1, -110, -1000, 150, 12, (150, 178, 200))
    for b0, b1 in bank_faces(x0, x1):
        for k in range(int((b1 - b0) / 160)):
            cx = rng.uniform(b0, b1)
            cy = rng.uniform(ground_at(cx) + 40, -30)
            if cy > max(ground_at(cx - 100), ground_at(cx), ground_at(cx + 100)) + 30:
                pts = [(cx, cy)]
                for j in range(4):
                    pts.append((pts[-1][0] + rng.uniform(-22, 22), pts[-1][1] + rng.uniform(10, 26)))
                d.poly(ribbon(pts, [4, 3.5, 3, 2, 1]), (128, 158, 182))
    # The bands along the top, each from a little under the one above it, which is drawn later.
    packed = [(x, y + 60 + 20 * fbm(92, x / 300.0)) for x, y in top]
    snow = [(x, y + 34 + 18 * fbm(93, x / 220.0)) for x, y in top]
    crust = [(x, y + 4) for x, y in top]
    strips(d, [(x, y - 3) for x, y in packed], ice, (160, 188, 208))
    strips(d, [(x, y - 3) for x, y in snow], packed, (178, 204, 220))
    for k in range(int((x1 - x0) / 140)):
        cx, cy = rng.uniform(x0, x1), rng.uniform(50, 100)
        pts = [(cx, cy)]
        for j in range(4):
            pts.append((pts[-1][0] + rng.uniform(-22, 22), pts[-1][1] + rng.uniform(6, 16)))
        d.poly(ribbon(pts, [3, 2.5, 2, 1.5, 1]), (128, 158, 182))
    # The snow: its top is the ground's top along the whole level, the banks' too.
    strips(d, [(x, y - 2) for x, y in crust], snow, (224, 232, 238))
    strips(d, top, crust, (240, 244, 247))
    # Small drifts a little above it, behind whatever stands there.
    x = x0
    while x < x1:
        w = rng.uniform(20, 60) * PIECE
        h = rng.uniform(3, 9) * PIECE
        if gentle(x, w):
            d.poly(on_top(x, [(x, 1)] + [(x + w * t, -h * math.sin(math.pi * t)) for t in (i / 6 for i in range(1, 6))] +
                          [(x + w, 1)]), (236, 241, 245))
        x += w + rng.uniform(40, 220) * PIECE

    # On the shelves above the banks the ice is pushed up in blocks, snow drifted against them.
    def shelf(s0, s1):
        x = s0 - 300 + rng.uniform(0, 300)
        while x < s1:
            w, h = rng.uniform(140, 320), rng.uniform(90, 260)
            peak = x + w * rng.uniform(0.3, 0.7)
            d.poly([(x, 10), (x + w * 0.1, -h * 0.8), (peak, -h), (x + w * 0.9, -h * 0.75), (x + w, 10)],
                   rng.pick(((186, 204, 218), (176, 196, 212))))
            d.poly([(peak, -h), (x + w * 0.9, -h * 0.75), (x + w, 10), (peak + w * 0.1, 10)], (156, 178, 198))
            d.poly([(x + w * 0.08, -h * 0.72), (x + w * 0.1, -h * 0.8), (peak, -h), (x + w * 0.9, -h * 0.75),
                    (peak, -h * 0.88)], (228, 235, 240))
            x += w + rng.uniform(200, 900)
        strips(d, bumps(rng, s0 - 300, s1 - 100, lambda x: 10 + 30 * fbm(97, x / 600.0), (200, 480), (0.1, 0.2)), 20,
               (224, 232, 238))
    on_shelves(d, x0, x1, shelf)


# --------------------------------------------------------------------------------------------
# The stone harbour, on the frozen coast: the old whaling town's stone houses and tower on the far
# shore, the basin closed by a stone breakwater with its beacon, the raiders' stone boats moored in
# it among floes, then the quay: its wall of dressed blocks with bollards, wooden cranes, stacks of
# quarried stone and a whale's jaw raised as an arch, and its paving, where the ships drive.

# The far shore meets the sky at H_FAR; the basin is solid from H_MID, the quay's parapet from
# H_NEAR: low, so that the basin shows wide behind it.
H_FAR, H_MID, H_NEAR = 300, 230, 44
STONE_LIGHT, STONE, STONE_DARK, MORTAR = (170, 164, 152), (146, 140, 130), (118, 114, 108), (96, 92, 88)
SNOW = (232, 237, 241)
TIMBER = (92, 74, 56)


def masonry(d, rng, x0, x1, top, bottom, block_w, course_h, face, joint, shades):
    """A wall of dressed blocks from top down to bottom: the face, a line of mortar under every
    course, the upright joints staggered course by course, and here and there a block of another
    shade."""
    d.poly(rect(x0, top, x1, bottom), face)
    y, row = top, 0
    while y < bottom:
        y_next = min(bottom, y + course_h)
        x = x0 - (block_w * 0.5 if row % 2 else 0.0)
        while x < x1:
            w = block_w * rng.uniform(0.8, 1.2)
            if rng.next() < 0.22:
                d.poly(rect(max(x0, x + 3), y + 3, min(x1, x + w - 3), y_next - 3), rng.pick(shades))
            if x0 < x + w < x1:
                d.poly(rect(x + w - 2, y, x + w + 2, y_next), joint)
            x += w
        if y_next < bottom:
            strips(d, [(x0, y_next - 2), (x1, y_next - 2)], y_next + 2, joint)
        y, row = y_next, row + 1


def crane(d, x, base, height, reach, side):
    """A wooden quay crane: a post, a jib braced to it and a rope with its hook."""
    d.poly(rect(x - 14, base - height, x + 14, base + 4), TIMBER)
    tip = x + side * reach
    d.poly([(x, base - height - 10), (tip, base - height - 4), (tip, base - height + 12), (x, base - height + 16)], TIMBER)
    d.poly(ribbon([(x, base - height * 0.55), (x + side * reach * 0.45, base - height + 10)], [10, 10]), TIMBER)
    d.poly(rect(tip - side * 12 - 2, base - height + 12, tip - side * 12 + 2, base - height * 0.45), (60, 54, 48))
    d.poly([(tip - side * 12 - 10, base - height * 0.45), (tip - side * 12 + 10, base - height * 0.45),
            (tip - side * 12 + 4, base - height * 0.40), (tip - side * 12 - 4, base - height * 0.40)], (60, 60, 64))


def stone_house(d, x, base, w, h, wall, roof):
    """A house of stone: its wall, a steep roof with snow along its ridge, a door and windows."""
    d.poly(rect(x, base - h, x + w, base + 4), wall)
    peak = base - h - w * 0.45
    d.poly([(x - 8, base - h + 2), (x + w / 2, peak), (x + w + 8, base - h + 2)], roof)
    d.poly([(x + w / 2 - w * 0.18, peak + w * 0.08), (x + w / 2, peak), (x + w / 2 + w * 0.18, peak + w * 0.08),
            (x + w / 2, peak + w * 0.05)], SNOW)
    for k in range(int(w / 60)):
        wx = x + 20 + k * 60
        if wx + 24 < x + w - 10:
            d.poly(rect(wx, base - h * 0.75, wx + 22, base - h * 0.75 + 26), (70, 74, 84))
    d.poly(rect(x + w * 0.4, base - h * 0.42, x + w * 0.4 + 28, base + 2), (84, 66, 50))


def harbour_far_height(x):
    """The height of the ranges beyond the harbour's far shore."""
    return H_FAR + 140 + 700 * fbm(171, x / 1700.0) ** 1.6 + 90 * fbm(172, x / 240.0)


def harbour_sky(d):
    """The frozen coast's sky, down to the ranges beyond the harbour."""
    x0, x1 = span(0.85, 300)
    sky(d, *FROZEN_SKY, sample(x0, x1, 30, lambda x: -harbour_far_height(x)))


def harbour_far(d):
    rng = Rng(9103)
    x0, x1 = span(0.85, 300)
    height = harbour_far_height
    snowy_ridge(d, x0, x1, H_FAR, height, (172, 184, 198), (226, 232, 238), (36, 120, 50, 173))
    # The old town along the far shore: stone houses, and now and then its tower.
    x = x0
    while x < x1:
        w = rng.uniform(50, 110)
        h = rng.uniform(40, 90)
        c = rng.pick(((150, 150, 150), (140, 138, 136), (160, 156, 150)))
        d.poly(rect(x, -H_FAR - h, x + w, -H_FAR + 20), c)
        d.poly([(x - 4, -H_FAR - h), (x + w / 2, -H_FAR - h - w * 0.4), (x + w + 4, -H_FAR - h)], (120, 122, 130))
        if rng.next() < 0.08:
            d.poly(rect(x + w, -H_FAR - 230, x + w + 44, -H_FAR + 20), (134, 132, 130))
            d.poly([(x + w - 4, -H_FAR - 230), (x + w + 22, -H_FAR - 300), (x + w + 48, -H_FAR - 230)], (110, 112, 122))
            x += 44
        x += w + (rng.uniform(0, 30) if rng.next() < 0.8 else rng.uniform(300, 900))
    sea(d, rng, x0, x1, -H_FAR, -H_MID + 30, (140, 156, 170), (176, 190, 202))


def stone_boat(d, x, water, w):
    """One of the raiders' boats, built of stone blocks: a hull, a block deckhouse and a gun."""
    d.poly([(x - w / 2, water - 40), (x + w / 2, water - 40), (x + w * 0.4, water + 8), (x - w * 0.4, water + 8)],
           (112, 110, 106))
    d.poly(rect(x - w * 0.3, water - 95, x + w * 0.25, water - 40), (140, 136, 128))
    d.poly(rect(x - w * 0.3, water - 70, x + w * 0.25, water - 66), (104, 100, 96))
    d.poly(rect(x - 12, water - 130, x + 12, water - 95), (58, 58, 64))
    d.poly(rect(x + 12, water - 124, x + w * 0.35, water - 116), (58, 58, 64))


def harbour_mid(d):
    rng = Rng(9209)
    x0, x1 = span(0.65, 300)
    water = -H_NEAR + 30
    sea(d, rng, x0, x1, -H_MID, water, (118, 138, 152), (156, 174, 188))
    # The breakwater closes the basin along its far side, a beacon tower at each of its gaps.
    top = -H_MID - 40
    x = x0
    while x < x1:
        w = rng.uniform(2200, 3600)
        masonry(d, rng, x, min(x1, x + w), top, -H_MID + 10, 70, 25, STONE_LIGHT, (128, 124, 118),
                (STONE, (158, 152, 142)))
        strips(d, [(x, top - 5), (min(x1, x + w), top - 5)], top + 2, SNOW)
        bx = min(x1, x + w)
        d.poly(rect(bx - 46, top - 210, bx - 6, top + 2), (150, 146, 140))
        d.poly(rect(bx - 52, top - 232, bx, top - 210), (110, 108, 106))
        d.ellipse(bx - 26, top - 246, 16, 16, (240, 214, 140))
        d.poly([(bx - 54, top - 258), (bx - 26, top - 290), (bx + 2, top - 258)], (96, 92, 90))
        x += w + rng.uniform(260, 420)
    # The raiders' boats at their moorings, and floes drifting in the basin.
    x = x0
    while x < x1:
        x += rng.uniform(700, 1500)
        if rng.next() < 0.7:
            stone_boat(d, x, -H_MID + 90, rng.uniform(200, 300))
        else:
            w = rng.uniform(80, 220)
            d.poly([(x - w / 2, -H_MID + 104), (x - w * 0.4, -H_MID + 92), (x + w * 0.45, -H_MID + 90),
                    (x + w / 2, -H_MID + 104)], (214, 224, 232))


def harbour_near(d):
    rng = Rng(9311)
    x0, x1 = span(0.4, 300)
    # On the quay, behind its parapet: cranes over the water, stacks of quarried stone, a whale's
    # jaw raised as an arch, and here and there a storehouse.
    x = x0
    while x < x1:
        pick = rng.next()
        if pick < 0.32:
            crane(d, x, -H_NEAR, rng.uniform(420, 560), rng.uniform(220, 320), rng.pick((-1, 1)))
        elif pick < 0.62:
            w = rng.uniform(180, 300)
            for row in range(int(rng.uniform(2, 4))):
                for k in range(int(w / 60) - row):
                    bx = x + row * 30 + k * 60
                    by = -H_NEAR - 40 * row
                    d.poly(rect(bx + 2, by - 38, bx + 58, by), rng.pick((STONE_LIGHT, STONE, (156, 150, 140))))
        elif pick < 0.8:
            path = bezier((x, -H_NEAR + 10), (x + 140, -H_NEAR - 620), (x + 280, -H_NEAR + 10), 10)
            d.poly(ribbon(path, [34, 30, 26, 22, 20, 20, 20, 22, 26, 30, 34]), (222, 214, 196))
        else:
            stone_house(d, x, -H_NEAR, rng.uniform(260, 420), rng.uniform(200, 300), STONE,
                        rng.pick(((90, 88, 96), (104, 90, 84))))
        x += rng.uniform(900, 1700)
    # The parapet along the quay's edge, with its coping, down to the ground, and iron bollards.
    masonry(d, rng, x0, x1, -H_NEAR - 10, 20, 110, 27, STONE, MORTAR, (STONE_DARK, (134, 128, 120)))
    strips(d, [(x0, -H_NEAR - 24), (x1, -H_NEAR - 24)], -H_NEAR - 8, STONE_LIGHT)
    strips(d, [(x0, -H_NEAR - 28), (x1, -H_NEAR - 28)], -H_NEAR - 22, SNOW)
    x = x0
    while x < x1:
        d.poly([(x - 12, -H_NEAR - 24), (x - 14, -H_NEAR - 58), (x + 14, -H_NEAR - 58), (x + 12, -H_NEAR - 24)],
               (54, 56, 62))
        d.poly(rect(x - 18, -H_NEAR - 66, x + 18, -H_NEAR - 56), (54, 56, 62))
        x += rng.uniform(400, 800)


def harbour_ground(d):
    rng = Rng(9413)
    x0, x1 = span(0.0, 400)
    y1 = VIEW_BOTTOM + 40
    # The quay's body: courses of big dressed blocks below the paving.
    masonry(d, rng, x0, x1, 0, y1, 90 * PIECE, 28 * PIECE, STONE_DARK, (86, 82, 78),
            ((106, 102, 96), (128, 122, 114), (112, 110, 108)))
    # The banks: the quay rises at each end in a ramp of dressed stone to a higher quay.
    bank_bodies(d, x0, x1, [(-1000, (120, 116, 110)), (40, STONE_DARK)])
    bank_courses(d, rng, x0, x1, -28 * PIECE, -1000, 28 * PIECE, 4, (86, 82, 78))
    for b0, b1 in bank_faces(x0, x1):
        y = 0.0
        row = 0
        while y > -1000:
            y_up = y - 28 * PIECE
            x = b0 + (45 * PIECE if row % 2 else 0.0)
            while x < b1:
                if ground_at(x) < y_up - 6:
                    d.poly(rect(x - 2, y_up, x + 2, y), (86, 82, 78))
                    if rng.next() < 0.2 and ground_at(x + 90 * PIECE) < y_up - 6:
                        d.poly(rect(x + 5, y_up + 5, x + 90 * PIECE - 5, y - 7),
                               rng.pick(((106, 102, 96), (128, 122, 114), (112, 110, 108))))
                x += 90 * PIECE * rng.uniform(0.8, 1.2)
            y, row = y_up, row + 1
    # The paving: flagstones whose top is the ground's top along the whole level, the ramps' too.
    top = ground_line(x0, x1, 60)
    strips(d, top, [(x, y + 22) for x, y in top], (150, 144, 134))
    strips(d, [(x, y + 22) for x, y in top], [(x, y + 28) for x, y in top], (98, 94, 88))
    x = x0
    while x < x1:
        w = rng.uniform(40, 70) * PIECE
        if gentle(x, w):
            d.poly(on_top(x, rect(x, 0, x + 3, 22)), (112, 108, 100))
            if rng.next() < 0.3:
                d.poly(on_top(x, rect(x + 6, 3, x + w - 6, 19)), rng.pick(((160, 154, 144), (138, 132, 124))))
        x += w
    # Snow swept into low drifts against the kerb, a little above it, behind whatever stands there.
    x = x0
    while x < x1:
        w = rng.uniform(20, 50) * PIECE
        h = rng.uniform(2, 6) * PIECE
        if gentle(x, w):
            d.poly(on_top(x, [(x, 1)] + [(x + w * t, -h * math.sin(math.pi * t)) for t in (i / 6 for i in range(1, 6))] +
                          [(x + w, 1)]), (236, 240, 244))
        x += w + rng.uniform(120, 400) * PIECE

    # On the higher quays: iron bollards and stacks of quarried stone.
    def shelf(s0, s1):
        x = s0 - 300 + rng.uniform(0, 300)
        while x < s1:
            if rng.next() < 0.5:
                d.poly([(x - 12, 0), (x - 14, -34), (x + 14, -34), (x + 12, 0)], (54, 56, 62))
                d.poly(rect(x - 18, -42, x + 18, -32), (54, 56, 62))
            else:
                w = rng.uniform(180, 300)
                for row in range(int(rng.uniform(2, 4))):
                    for k in range(int(w / 60) - row):
                        bx = x + row * 30 + k * 60
                        d.poly(rect(bx + 2, -40 * row - 38, bx + 58, -40 * row), rng.pick((STONE_LIGHT, STONE, (156, 150, 140))))
            x += rng.uniform(500, 1200)
    on_shelves(d, x0, x1, shelf)


WORLDS = (
    ("jungle", "the jungle of world 1", (("sky", jungle_sky), ("sun", jungle_sun), ("clouds", jungle_clouds),
                                          ("far", jungle_far), ("mid", jungle_mid), ("near", jungle_near),
                                          ("ground", jungle_ground))),
    ("frozenCoast", "the frozen coast", (("sky", frozen_sky), ("sun", frozen_sun), ("clouds", frozen_clouds),
                                         ("far", frozen_far), ("mid", frozen_mid), ("near", frozen_near),
                                         ("ground", frozen_ground))),
    ("stoneHarbour", "the frozen coast's walled stone harbour", (("sky", harbour_sky), ("far", harbour_far), ("mid", harbour_mid),
                                                                  ("near", harbour_near), ("ground", harbour_ground))),
)


def description(world, title, layers):
    header = ("# The battle levels' scenery: %s, one exported sprite per depth layer (back to front).\n"
              "# Drawn at 20 twips a design unit. Made by scripts/gen_scenery_art.py; written to\n"
              "# assets/scenery/%s.swf with\n"
              "#   swfwrite --tree assets/swfSrc assets\n" % (title, world))
    d = Doc(world, header)
    for name, draw in layers:
        d.begin_layer()
        draw(d)
        d.end_layer(name)
    return d.text()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT, help="write below this folder instead of this script's tree")
    root = parser.parse_args().root
    for world, title, layers in WORLDS:
        path = os.path.join(root, "assets", "swfSrc", "scenery", world + ".swfd")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(description(world, title, layers).encode())
