#!/usr/bin/env python3
# call_loops.py -- no two source files of the product call each other in a loop: each undefined
# symbol of an object file of the build is joined to the one object file that defines it, and
# the files must then be orderable from the top down, each calling only those below it.
# Usage: call_loops.py BUILD_FOLDER
# A symbol defined in several objects (the mouse services built three ways, the backends that
# give the same calls) joins nothing: those are chosen by what a program links.
# SPDX-License-Identifier: MIT
import collections
import os
import subprocess
import sys

ROOTS = ('platform', 'common', 'editor', 'demo', 'glyphlib', 'libglyph', 'tools')


def source_of(build, path):
    # build/ci/platform/CMakeFiles/glyph_platform_core.dir/x11/window.cpp.o -> platform/x11/window.cpp
    parts = os.path.relpath(path, build).split(os.sep)
    at = next(i for i, part in enumerate(parts) if part.endswith('.dir'))
    return '/'.join(parts[:at - 1] + parts[at + 1:])[:-len('.o')]


def symbols(path, *flags):
    out = subprocess.run(['nm', '-C', *flags, path], capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def main(build):
    defined = collections.defaultdict(set)
    wanted = {}
    for root, _, files in os.walk(build):
        for name in files:
            path = os.path.join(root, name)
            if not name.endswith('.o') or os.path.relpath(path, build).split(os.sep)[0] not in ROOTS:
                continue
            source = source_of(build, path)
            for line in symbols(path, '--defined-only'):
                fields = line.split(' ', 2)
                if len(fields) == 3 and fields[1] in 'TDBRVW':
                    defined[fields[2]].add(source)
            wanted.setdefault(source, set()).update(
                line.strip()[2:] for line in symbols(path, '-u') if line.strip().startswith('U '))
    if not wanted:
        print(f'call_loops: no object files of the product under {build}', file=sys.stderr)
        return 1
    calls = collections.defaultdict(dict)
    for source, names in wanted.items():
        for name in names:
            owners = defined.get(name, ())
            if len(owners) == 1 and source not in owners:
                calls[source].setdefault(next(iter(owners)), name)
    # The files in loops: strongly connected parts of more than one file (Tarjan's algorithm).
    index, low, stack, on_stack, loops = {}, {}, [], set(), []
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in calls.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                loops.append(sorted(part))

    for v in sorted(wanted):
        if v not in index:
            visit(v)
    for part in loops:
        print('files that call each other in a loop: ' + ', '.join(part), file=sys.stderr)
        for a in part:
            for b, name in sorted(calls[a].items()):
                if b in part:
                    print(f'  {a} -> {b}: {name}', file=sys.stderr)
    return 1 if loops else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
