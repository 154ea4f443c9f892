#!/usr/bin/env python3
"""Checks that the sources' includes follow the areas' one-way order.

    os -> base -> fs -> platform -> core -> physical -> render -> swf, effects
       -> ship, weapons, builder, flow, ai, ui -> app

A file may include headers of its own area and of the areas before it. The game areas (ship,
weapons, builder, flow, ai, ui) may include each other; nothing includes app. The physics engine
(src/physics) includes nothing of the game or the system layer, and only physical and the areas
after it include the engine. Each include that breaks the order is printed with the file, the
line and the edge; the exit status is 1 when there is one.

Usage: check_layers.py [src folder]   (default: the src folder beside this script's folder)
"""
import os
import re
import sys

ORDER = [
    ["os"],
    ["base"],
    ["fs"],
    ["platform"],
    ["core"],
    ["physical"],
    ["render"],
    ["swf", "effects"],
    ["ship", "weapons", "builder", "flow", "ai", "ui"],
    ["app"],
]
LEVEL = {area: level for level, areas in enumerate(ORDER) for area in areas}
GAME_LEVEL = LEVEL["ship"]
# The engine stands apart; the areas from physical on may use it.
ENGINE_USERS_FROM = LEVEL["physical"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def area_of(path, src):
    """The area of a file below src: 'physics', 'os', a game area, or None outside them."""
    rel = os.path.relpath(path, src).split(os.sep)
    if rel[0] in ("physics", "os"):
        return rel[0]
    if rel[0] == "game" and len(rel) > 2:
        return rel[1]
    return None


def resolve(include, including_file, src):
    """The file an include names, looked up as the build does; None for headers outside src."""
    for root in (os.path.dirname(including_file), os.path.join(src, "game"), src, os.path.join(src, "physics")):
        candidate = os.path.normpath(os.path.join(root, include))
        if os.path.isfile(candidate):
            return candidate
    return None


def violation(source_area, target_area):
    """Why source_area may not include target_area, or None when it may."""
    if source_area == target_area:
        return None
    if source_area == "physics":
        return "the physics engine includes nothing of the game"
    if target_area == "physics":
        if source_area in LEVEL and LEVEL[source_area] >= ENGINE_USERS_FROM:
            return None
        return "only physical and the areas after it use the physics engine"
    if source_area not in LEVEL:
        return "the file is in no known area (add the area to scripts/check_layers.py)"
    if target_area not in LEVEL:
        return "the header is in no known area (add the area to scripts/check_layers.py)"
    if target_area == "app":
        return "nothing includes app"
    source_level, target_level = LEVEL[source_area], LEVEL[target_area]
    if target_level < source_level:
        return None
    if source_level == target_level == GAME_LEVEL:
        return None
    return "goes up the order" if target_level > source_level else "areas of one level do not include each other"


def check(src):
    problems = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            source_area = area_of(path, src)
            rel_path = os.path.relpath(path, os.path.dirname(src))
            if source_area is None:
                problems.append(f"{rel_path}: the file is in no area (src/os, src/physics or src/game/<area>)")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(m.group(1), path, src)
                    if target is None:
                        continue
                    target_area = area_of(target, src)
                    why = violation(source_area, target_area)
                    if why:
                        problems.append(f"{rel_path}:{number}: {source_area} -> {target_area} "
                                        f"(includes \"{m.group(1)}\"): {why}")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(os.path.dirname(here), "src")
    if not os.path.isdir(src):
        print(f"check_layers: no source folder {src}", file=sys.stderr)
        return 2
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the order "
              "os -> base -> fs -> platform -> core -> physical -> render -> swf, effects "
              "-> ship, weapons, builder, flow, ai, ui -> app", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
