#!/usr/bin/env python3
"""Lists include cycles between source folders.

Each folder of sources is a node; a file that includes a header of another folder adds an edge
from its folder to the header's. Folders must include each other one way only, so any strongly
connected group of two or more folders is printed with the includes that close it, and the
exit status is 1. Run from anywhere; it reads the checkout it lives in.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["platform", "component", "frontend", "host"]
INCLUDE_ROOTS = [ROOT, os.path.join(ROOT, "component", "KXReport")]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def source_files():
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(folder, name)


def resolve(including_file, target):
    for base in [os.path.dirname(including_file)] + INCLUDE_ROOTS:
        path = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(path):
            return path
    return None


def folder_graph():
    edges = {}
    for path in source_files():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        src = os.path.relpath(os.path.dirname(path), ROOT)
        for target in INCLUDE.findall(text):
            header = resolve(path, target)
            if header is None:
                continue
            dst = os.path.relpath(os.path.dirname(header), ROOT)
            if dst != src:
                edges.setdefault(src, {}).setdefault(dst, []).append(
                    f"{os.path.relpath(path, ROOT)} -> {target}")
    return edges


def strongly_connected(edges):
    nodes = set(edges) | {d for ds in edges.values() for d in ds}
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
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
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return groups


def main():
    edges = folder_graph()
    groups = strongly_connected(edges)
    for group in groups:
        print("include cycle between folders: " + ", ".join(group))
        for src in group:
            for dst in group:
                for line in edges.get(src, {}).get(dst, [])[:3]:
                    print("  " + line)
    if not groups:
        print("no include cycles between folders")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
