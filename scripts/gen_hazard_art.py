"""Writes assets/swfSrc/hazards/hazards.swfd, the art of the battle hazards: a drifting mine's
spiked shell, its warning lamp and the lamp's three ways of lighting up (a slow blink, a pulse of
its glow and a quick flicker), which the mine's random animator plays one after another. Then
build it with
    swfwrite assets/swfSrc/hazards/hazards.swfd assets/hazards/hazards.swf
--root DIR writes below DIR instead of this script's tree."""
import argparse
import os

out = ["# The battle hazards' art, written by scripts/gen_hazard_art.py. Drawn at 20 twips a design",
       "# unit (the bases in objects/swfBases/hazards scale by 0.05). Written to",
       "# assets/hazards/hazards.swf with",
       "#   swfwrite assets/swfSrc/hazards/hazards.swfd assets/hazards/hazards.swf", ""]

# The sizes below are laid out for a ball 600 twips (30 units) in radius and drawn Z times as
# large, so that the mine stands among the ships' pieces (a block is 100 units) at its body's size.
Z = 2.5


def tw(v):
    """A length of the layout in twips as drawn."""
    return round(v * Z)


def shape(sid, rgba, rx, ry=None):
    ry = rx if ry is None else ry
    out.extend([f"shape {sid}", "  fill solid " + " ".join(str(c) for c in rgba), "  use 0 1",
                f"  ellipse 0 0 {tw(rx)} {tw(ry)}", "end"])


shape(1, (40, 40, 46), 200)        # the lamp's housing
shape(2, (90, 20, 16), 130)        # the glass, unlit
shape(3, (255, 70, 40), 140)       # the glass, lit
shape(4, (255, 90, 50, 90), 340)   # the glow around a lit lamp
shape(5, (255, 230, 200), 50)      # the glint on lit glass

# The mine's shell: a dark iron ball 75 units in radius with six spikes and a dull highlight, the
# lamp set into its middle.
SHELL = []
def poly(sid, pts, rgba):
    out.extend([f"shape {sid}", "  fill solid " + " ".join(str(c) for c in rgba), "  use 0 1",
                f"  move {pts[0][0]} {pts[0][1]}"] + [f"  to {x} {y}" for x, y in pts[1:] + pts[:1]] + ["end"])
import math
for k in range(6):
    a = math.pi / 6 + k * math.pi / 3
    c, s_ = math.cos(a), math.sin(a)
    tip = (tw(780 * c), tw(780 * s_))
    l = (tw(560 * c - 130 * s_), tw(560 * s_ + 130 * c))
    r = (tw(560 * c + 130 * s_), tw(560 * s_ - 130 * c))
    poly(20 + k, [tip, l, r], (70, 70, 78))
shape(26, (52, 52, 60), 600)
shape(27, (96, 98, 110), 260, 180)

LIT = ["  place 2 3", "  place 3 4", f"  place 4 5 at {tw(-40)} {tw(-40)}"]
DARK = ["  remove 4", "  remove 3", "  remove 2", "  place 2 2"]


def sprite(sid, name, frames):
    out.append(f"sprite {sid} frames {len(frames)}")
    out.append("  place 1 1")
    for f in frames:
        out.extend(f)
        out.append("  show")
    out.append("end")
    out.append(f"export {sid} hazards/{name}")


out.append("sprite 9 frames 1")
out.extend(f"  place {d} {i}" for d, i in enumerate(range(20, 28), 1))
out[-1] = f"  place 8 27 at {tw(-220)} {tw(-260)}"
out.extend(["  show", "end", "export 9 hazards/mineShell"])
# At rest: housing and dark glass.
sprite(10, "mineLamp", [["  place 2 2"]])
# A slow blink: lit for 10 frames, dark for 40.
sprite(11, "mineLamp_blink", [LIT] + [[]] * 9 + [DARK] + [[]] * 39)
# A pulse: the glow swells and shrinks around the lit glass over 60 frames.
pulse = []
for i in range(60):
    s = 0.4 + 0.8 * (1 - abs(i - 30) / 30)
    m = f"matrix {s:.3f} 0 0 {s:.3f} 0 0"
    pulse.append(["  place 2 3", f"  place 3 4 {m}", f"  place 4 5 at {tw(-40)} {tw(-40)}"] if i == 0 else [f"  modify 3 {m}"])
pulse[-1] = pulse[-1] + DARK
sprite(12, "mineLamp_pulse", pulse)
# A quick flicker: three short flashes, then dark.
flicker = []
for k in range(3):
    flicker += [LIT, [], [], DARK, [], []]
flicker += [[]] * 18
sprite(13, "mineLamp_flicker", flicker)

parser = argparse.ArgumentParser()
parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                    help="write below this folder instead of this script's tree")
path = os.path.join(parser.parse_args().root, "assets", "swfSrc", "hazards", "hazards.swfd")
os.makedirs(os.path.dirname(path), exist_ok=True)
open(path, "w").write("\n".join(out) + "\n")
