#!/usr/bin/env python3
"""The top-level picture of the tree: folders as rooms, dependencies between
them as arrows, and the arrows that run back up (a lower floor depending on
a higher one).

Usage: tools/folder_arrows.py [--build BUILD] [--depth N] [--tests] [--examples K]

An arrow A -> B is counted from three kinds of evidence:
  include  a source or header in A includes a file that resolves to B
           (beside the includer first, then by path suffix among the tree's
           files; a suffix that matches in several rooms is reported as
           ambiguous and counts for none of them);
  path     a CMake file in A names a path in B (${CMAKE_SOURCE_DIR}/B/...);
  link     a CMake target defined in A depends on a target defined in B
           (from CMake's file API; only with --build, reconfigures once).
Sources below a tests/, bench/ or fuzz/ folder are the rooms' test code; their
arrows are listed apart (with --tests) and do not count as back-up arrows.
Build glue (the top CMakeLists.txt and cmake/) belongs to no room.

The floors, lowest first, are FLOORS below; a room in no floor is reported.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
from pathlib import Path

# The floors of the tree, lowest first; rooms on one floor may use each other.
FLOORS = [
    ["platform"],
    ["conditioning"],
    ["common"],
    ["SorrelCore"],
    ["fsp", "driver"],
    ["scripting", "remote"],
    ["app"],
    ["usbrelay"],  # a program of its own on the application's foundation
]
# Folders beside the building: fixtures, examples, developer tools and
# documents may name anything; their arrows are listed but never back up.
ASIDE = {"examples", "testdata", "tools", "docs", ".ci"}

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".hxx", ".inc", ".c", ".cc", ".cpp", ".cxx"}
SKIPPED_DIRS = {".git", "node_modules", "__pycache__"}
TEST_DIRS = {"tests", "bench", "fuzz"}
GLUE = {"cmake", "CMakeLists.txt"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
CMAKE_PATH = re.compile(r"\$\{(?:CMAKE_SOURCE_DIR|root)\}/([A-Za-z0-9_.\-/]+)")


def tree_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = Path(dirpath).relative_to(root)
        dirnames[:] = [d for d in dirnames
                       if d not in SKIPPED_DIRS and not (rel == Path(".") and d.startswith("build"))]
        for name in filenames:
            yield (rel / name)


def room_of(path, depth):
    parts = path.parts
    if not parts or parts[0] in GLUE or len(parts) == 1:
        return None
    return "/".join(parts[:min(depth, len(parts) - 1)])


def is_test(path):
    return any(part in TEST_DIRS for part in path.parts[:-1])


class Picture:
    def __init__(self, depth):
        self.depth = depth
        # (from, to) -> kind -> list of examples; kept apart for test code.
        self.arrows = {False: collections.defaultdict(lambda: collections.defaultdict(list)),
                       True: collections.defaultdict(lambda: collections.defaultdict(list))}
        self.ambiguous = []

    def add(self, source, target, kind, example, test):
        a, b = room_of(source, self.depth), room_of(target, self.depth)
        if a is None or b is None or a == b:
            return
        self.arrows[test][(a, b)][kind].append(example)


def scan_includes(root, files, picture):
    by_suffix = collections.defaultdict(list)
    for f in files:
        parts = f.parts
        for i in range(len(parts)):
            by_suffix["/".join(parts[i:])].append(f)
    for f in files:
        if f.suffix not in SOURCE_SUFFIXES:
            continue
        try:
            text = (root / f).read_text(errors="replace")
        except OSError:
            continue
        for form, name in INCLUDE.findall(text):
            beside = f.parent / name
            if form == '"' and (root / beside).is_file():
                target = Path(os.path.normpath(beside))
            else:
                candidates = by_suffix.get(name.lstrip("./"), [])
                if not candidates:
                    continue  # a system header
                rooms = {room_of(c, picture.depth) for c in candidates}
                own = room_of(f, picture.depth)
                if own in rooms:
                    continue  # the room's own header
                if len(rooms) > 1:
                    picture.ambiguous.append((str(f), name, sorted(r or "-" for r in rooms)))
                    continue
                target = candidates[0]
            picture.add(f, target, "include", f"{f} -> {target}", is_test(f))


def scan_cmake_paths(root, files, picture):
    for f in files:
        if f.name != "CMakeLists.txt" and f.suffix != ".cmake":
            continue
        text = (root / f).read_text(errors="replace")
        for ref in CMAKE_PATH.findall(text):
            target = Path(ref)
            picture.add(f, target, "path", f"{f} -> {ref}", is_test(f))


def scan_cmake_links(root, build, picture):
    query = build / ".cmake/api/v1/query/codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
    reply = build / ".cmake/api/v1/reply"
    index = max(reply.glob("index-*.json"))
    codemodel = json.loads((reply / json.loads(index.read_text())["reply"]["codemodel-v2"]["jsonFile"]).read_text())
    config = codemodel["configurations"][0]
    targets = {}
    for entry in config["targets"]:
        data = json.loads((reply / entry["jsonFile"]).read_text())
        targets[entry["id"]] = data
    for data in targets.values():
        source = Path(data["paths"]["source"]) / "CMakeLists.txt"
        for dep in data.get("dependencies", []):
            other = targets.get(dep["id"])
            if other is None:
                continue
            target = Path(other["paths"]["source"]) / "CMakeLists.txt"
            picture.add(source, target, "link", f"{data['name']} -> {other['name']}", is_test(source))


def floor_of(room):
    top = room.split("/")[0]
    if top in ASIDE:
        return None
    for level, rooms in enumerate(FLOORS):
        if top in rooms:
            return level
    return None


def loops(arrows):
    """The strongly connected groups of more than one room (Tarjan)."""
    graph = collections.defaultdict(set)
    for a, b in arrows:
        graph[a].add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return groups


def describe(kinds, examples):
    counts = ", ".join(f"{len(v)} {k}" for k, v in sorted(kinds.items()))
    lines = [counts]
    if examples:
        for k, v in sorted(kinds.items()):
            for e in v[:examples]:
                lines.append(f"      {k}: {e}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--build", type=Path, help="a configured build folder: adds the CMake target links")
    parser.add_argument("--depth", type=int, default=1, help="folder levels that make a room (1: top level)")
    parser.add_argument("--tests", action="store_true", help="also list the arrows of test code")
    parser.add_argument("--examples", type=int, default=2, help="evidence lines shown per back-up arrow and kind")
    args = parser.parse_args()

    root = args.root.resolve()
    files = list(tree_files(root))
    picture = Picture(args.depth)
    scan_includes(root, files, picture)
    scan_cmake_paths(root, files, picture)
    if args.build:
        scan_cmake_links(root, args.build.resolve(), picture)

    production = picture.arrows[False]
    rooms = sorted({r for pair in production for r in pair} |
                   {room_of(f, args.depth) for f in files if room_of(f, args.depth)})
    print("Floors, lowest first:")
    for level, names in enumerate(FLOORS):
        present = [r for r in rooms if floor_of(r) == level]
        print(f"  {level}: {' '.join(present) if present else '(' + ' '.join(names) + ': none)'}")
    print(f"  beside: {' '.join(r for r in rooms if r.split('/')[0] in ASIDE)}")
    unplaced = [r for r in rooms if floor_of(r) is None and r.split("/")[0] not in ASIDE]
    if unplaced:
        print(f"  unplaced: {' '.join(unplaced)}")

    print(f"\nArrows ({len(production)}):")
    back = []
    for (a, b), kinds in sorted(production.items()):
        fa, fb = floor_of(a), floor_of(b)
        up = fa is not None and fb is not None and fb > fa
        print(f"  {a} -> {b}{'   [back up]' if up else ''}: {describe(kinds, 0)}")
        if up:
            back.append(((a, b), kinds))

    print(f"\nArrows running back up: {len(back)}")
    for (a, b), kinds in back:
        print(f"  {a} -> {b}: {describe(kinds, args.examples)}")

    groups = loops(production)
    print(f"\nLoops of rooms: {len(groups)}")
    for group in groups:
        print(f"  {' <-> '.join(group)}")

    if args.tests:
        tests = picture.arrows[True]
        print(f"\nArrows of test code ({len(tests)}):")
        for (a, b), kinds in sorted(tests.items()):
            fa, fb = floor_of(a), floor_of(b)
            up = fa is not None and fb is not None and fb > fa
            print(f"  {a} -> {b}{'   [back up]' if up else ''}: {describe(kinds, 0)}")

    if picture.ambiguous:
        print(f"\nIncludes matching files in several rooms (not counted): {len(picture.ambiguous)}")
        for f, name, rooms_ in picture.ambiguous[:args.examples * 5]:
            print(f"  {f}: {name} in {', '.join(rooms_)}")


if __name__ == "__main__":
    main()
