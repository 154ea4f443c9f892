"""Writes assets/swfSrc/hazards/hazards.swfd, the art of the battle hazards: the warning lamp on a
drifting mine and its three ways of lighting up (a slow blink, a pulse of its glow and a quick
flicker), which the mine's random animator plays one after another. Then build it with
    swfwrite assets/swfSrc/hazards/hazards.swfd assets/hazards/hazards.swf"""
import os

out = ["# The battle hazards' art, written by scripts/gen_hazard_art.py. Drawn at 20 twips a design",
       "# unit (the bases in objects/swfBases/hazards scale by 0.05). Written to",
       "# assets/hazards/hazards.swf with",
       "#   swfwrite assets/swfSrc/hazards/hazards.swfd assets/hazards/hazards.swf", ""]


def shape(sid, rgba, rx, ry=None):
    ry = rx if ry is None else ry
    out.extend([f"shape {sid}", "  fill solid " + " ".join(str(c) for c in rgba), "  use 0 1",
                f"  ellipse 0 0 {rx} {ry}", "end"])


shape(1, (40, 40, 46), 200)        # the lamp's housing
shape(2, (90, 20, 16), 130)        # the glass, unlit
shape(3, (255, 70, 40), 140)       # the glass, lit
shape(4, (255, 90, 50, 90), 340)   # the glow around a lit lamp
shape(5, (255, 230, 200), 50)      # the glint on lit glass

LIT = ["  place 2 3", "  place 3 4", "  place 4 5 at -40 -40"]
DARK = ["  remove 4", "  remove 3", "  remove 2", "  place 2 2"]


def sprite(sid, name, frames):
    out.append(f"sprite {sid} frames {len(frames)}")
    out.append("  place 1 1")
    for f in frames:
        out.extend(f)
        out.append("  show")
    out.append("end")
    out.append(f"export {sid} hazards/{name}")


# At rest: housing and dark glass.
sprite(10, "mineLamp", [["  place 2 2"]])
# A slow blink: lit for 10 frames, dark for 40.
sprite(11, "mineLamp_blink", [LIT] + [[]] * 9 + [DARK] + [[]] * 39)
# A pulse: the glow swells and shrinks around the lit glass over 60 frames.
pulse = []
for i in range(60):
    s = 0.4 + 0.8 * (1 - abs(i - 30) / 30)
    m = f"matrix {s:.3f} 0 0 {s:.3f} 0 0"
    pulse.append(["  place 2 3", f"  place 3 4 {m}", "  place 4 5 at -40 -40"] if i == 0 else [f"  modify 3 {m}"])
pulse[-1] = pulse[-1] + DARK
sprite(12, "mineLamp_pulse", pulse)
# A quick flicker: three short flashes, then dark.
flicker = []
for k in range(3):
    flicker += [LIT, [], [], DARK, [], []]
flicker += [[]] * 18
sprite(13, "mineLamp_flicker", flicker)

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "swfSrc", "hazards", "hazards.swfd")
os.makedirs(os.path.dirname(path), exist_ok=True)
open(path, "w").write("\n".join(out) + "\n")
