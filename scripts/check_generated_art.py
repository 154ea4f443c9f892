#!/usr/bin/env python3
"""Checks that the committed art is what its sources write now:
- every image, sound and setting the Python generators write (scripts/gen_assets.py,
  scripts/gen_grab_handle_art.py, scripts/gen_hazard_art.py, scripts/gen_level_select_art.py,
  scripts/gen_scenery_art.py) is byte for byte the committed
  file;
- every assets/swfSrc/**.swfd gives, through swfwrite, the committed .swf of the same path below
  assets/, and every .swf below assets/ has its description.
The generators write into a temporary folder: the tree is never touched.

usage: check_generated_art.py SWFWRITE [ROOT]
"""
import filecmp
import os
import subprocess
import sys
import tempfile

GENERATORS = ("gen_assets.py", "gen_grab_handle_art.py", "gen_hazard_art.py", "gen_level_select_art.py",
              "gen_scenery_art.py")
# An encoder's output changes with its version, and without the encoder the generator writes none.
SKIPPED = (".mp3",)


def files_below(top):
    found = []
    for folder, _, names in os.walk(top):
        found += [os.path.relpath(os.path.join(folder, n), top) for n in names]
    return sorted(found)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    swfwrite = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.normpath(root)
    stale = []
    with tempfile.TemporaryDirectory() as tmp:
        for gen in GENERATORS:
            out = os.path.join(tmp, gen)
            run = subprocess.run([sys.executable, os.path.join(root, "scripts", gen), "--root", out],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                stale.append("scripts/%s failed:\n%s" % (gen, run.stderr))
                continue
            written = [rel for rel in files_below(out) if not rel.endswith(SKIPPED)]
            if not written:
                stale.append("scripts/%s wrote nothing" % gen)
            for rel in written:
                committed = os.path.join(root, rel)
                if not os.path.isfile(committed) or not filecmp.cmp(os.path.join(out, rel), committed, shallow=False):
                    stale.append("%s is not what scripts/%s writes now: run it and commit the result" % (rel, gen))

        src = os.path.join(root, "assets", "swfSrc")
        out = os.path.join(tmp, "swf")
        run = subprocess.run([swfwrite, "--tree", src, out], capture_output=True, text=True)
        if run.returncode != 0:
            stale.append("swfwrite failed:\n%s" % run.stderr)
        described = set()
        for rel in files_below(src):
            if not rel.endswith(".swfd"):
                continue
            swf = rel[: -len(".swfd")] + ".swf"
            described.add(os.path.join("assets", swf))
            committed = os.path.join(root, "assets", swf)
            written = os.path.join(out, swf)
            if not os.path.isfile(committed):
                stale.append("assets/%s is missing: swfwrite --tree assets/swfSrc assets writes it" % swf)
            elif not os.path.isfile(written) or not filecmp.cmp(written, committed, shallow=False):
                stale.append("assets/%s is stale: run swfwrite on assets/swfSrc/%s" % (swf, rel))
        for rel in files_below(os.path.join(root, "assets")):
            path = os.path.join("assets", rel)
            if rel.endswith(".swf") and path not in described:
                stale.append("%s has no description in assets/swfSrc" % path)
        if not described:
            stale.append("no descriptions found in assets/swfSrc")

    for line in stale:
        print(line, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
