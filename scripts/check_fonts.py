#!/usr/bin/env python3
"""Checks that every font the game's templates name is one of the committed asset sources.

A template names its font by the "face" of a text's font ("/fonts/DejaVuSans.ttf"), read at run
time from the data build's copy of "assets" + face. A face that is not committed is missing from
every fresh clone, and the game then starts without that text. Each face whose file is missing,
or present but not tracked by git, is printed with the templates that name it; the exit status is
1 when there is one. Outside a git checkout only the files' presence is checked.

Usage: check_fonts.py [repository root]   (default: the parent of this script's folder)
"""
import os
import re
import subprocess
import sys

FACE = re.compile(r"<face>\s*([^<]*?)\s*</face>")


def faces(objects):
    named = {}
    for folder, _, files in os.walk(objects):
        for name in sorted(files):
            if not name.endswith(".xml"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for face in FACE.findall(f.read()):
                    named.setdefault(face, []).append(os.path.relpath(path, os.path.dirname(objects)))
    return named


def tracked(root, relative):
    """True or False when the root is a git checkout, None when it is not."""
    try:
        result = subprocess.run(["git", "-C", root, "ls-files", "--error-unmatch", "--", relative],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return None
    inside = subprocess.run(["git", "-C", root, "rev-parse", "--is-inside-work-tree"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != "true":
        return None
    return result.returncode == 0


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    named = faces(os.path.join(root, "objects"))
    if not named:
        print("no template names a font face")
        return 1
    failures = 0
    for face, users in sorted(named.items()):
        relative = "assets/" + face.lstrip("/")
        if not os.path.isfile(os.path.join(root, relative)):
            problem = "is missing"
        elif tracked(root, relative) is False:
            problem = "is not committed"
        else:
            continue
        failures += 1
        print("%s %s; named by %s" % (relative, problem, ", ".join(sorted(set(users)))))
    print("%d font face(s), %d not among the committed asset sources" % (len(named), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
