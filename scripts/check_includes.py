#!/usr/bin/env python3
"""Checks that no file of src/ includes from a level above its own.

Levels, lowest first: platform < geom < tui < frame < drawing < the jobs (dxfout, dxfin,
archive, libdoc) < svgout (pictures: drawn with the export's writers, labelled with the
catalogue's scales) < program < src/main.cpp. A file may include from its own folder and
from the levels below it; the jobs never include each other. tools/ and tests/ are free.

Usage: check_includes.py [SRC_DIR]   (default: the src/ beside this script's folder)
       check_includes.py --self-test (plants upward includes in a copy and expects them
                                      to be found)
"""
import os
import re
import shutil
import sys
import tempfile

LEVELS = {
    "platform": 0,
    "geom": 1,
    "tui": 2,
    "frame": 3,
    "drawing": 4,
    "dxf": 4.5,
    "dxfout": 5,
    "dxfin": 5,
    "archive": 5,
    "libdoc": 5,
    "svgout": 6,
    "program": 7,
}
TOP = 8  # files directly in src/ (main.cpp)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")


def folder_of(rel_path):
    parts = rel_path.split("/")
    return parts[0] if len(parts) > 1 else None


def check(src):
    """Returns the list of offending include lines as 'file:line: text (why)'."""
    problems = []
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = folder_of(rel)
            if own is not None and own not in LEVELS:
                problems.append(f"{rel}: folder {own}/ has no level")
                continue
            own_level = LEVELS[own] if own else TOP
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    other = folder_of(target)
                    where = f"{rel}:{number}: {line.strip()}"
                    if other is None or other == own:
                        continue  # the same folder
                    if other not in LEVELS:
                        problems.append(f"{where} (no level: {other}/)")
                    elif LEVELS[other] > own_level:
                        problems.append(f"{where} (upward: {own or 'src'} includes {other})")
                    elif LEVELS[other] == own_level:
                        problems.append(f"{where} (the jobs never include each other)")
    return problems


def self_test(src):
    """Plants offending includes in copies of src and expects each to be found."""
    plants = [
        ("platform/planted.h", '#include "program/main_menu.h"\n', "upward"),
        ("drawing/planted.cpp", '#include "dxfout/export.h"\n', "upward"),
        ("dxfout/planted.cpp", '#include "archive/archive.h"\n', "each other"),
        ("tui/planted.h", '  #  include "frame/config.h"\n', "upward"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "src")
        shutil.copytree(src, copy)
        clean = check(copy)
        if clean:
            print("self-test: the unchanged tree has problems:\n  " + "\n  ".join(clean))
            failures += 1
        for rel, text, why in plants:
            path = os.path.join(copy, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("#pragma once\n" + text)
            found = [p for p in check(copy) if p.startswith(rel + ":2:") and why in p]
            if not found:
                print(f"self-test: the planted include in {rel} was not found")
                failures += 1
            os.remove(path)
    print("self-test: " + ("failed" if failures else "the planted includes are found"))
    return 1 if failures else 0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_src = os.path.join(os.path.dirname(here), "src")
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test(argv[2] if len(argv) > 2 else default_src)
    src = argv[1] if len(argv) > 1 else default_src
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) from a level above or beside their own")
        return 1
    print("includes: every file includes from its own level or below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
