#!/usr/bin/env python3
"""Checks that every file of src/ includes only from the folders its own folder may use.

Each folder has an explicit list of the folders below it that it may include from (its
own folder always): platform and geom use nothing of ours; the user interface (tui)
stands on platform; the frame on platform and geom, and on the user interface only from
its screen part (*_screen.*); the drawing files on the frame; the DXF level (dxf) on the
drawing files; the jobs on the levels below them, the DXF jobs on dxf as well, and the
user interface only from their screen parts (*_screen.*); the pictures (svgout) on dxf
and the drawing files like a job; the program on everything.
A job never includes another job. tools/ and tests/ are free.

Usage: check_includes.py [SRC_DIR]   (default: the src/ beside this script's folder)
       check_includes.py --self-test (plants forbidden includes in a copy and expects
                                      them to be found)
"""
import os
import re
import shutil
import sys
import tempfile

BELOW_JOBS = {"drawing", "frame", "geom", "platform"}
ALLOWED = {
    "platform": set(),
    "geom": set(),
    "tui": {"platform"},
    "frame": {"platform", "geom"},
    "drawing": {"frame", "geom", "platform"},
    "dxf": BELOW_JOBS,
    "dxfout": BELOW_JOBS | {"dxf"},
    "dxfin": BELOW_JOBS | {"dxf"},
    "archive": BELOW_JOBS,
    "libdoc": BELOW_JOBS,
    "svgout": BELOW_JOBS | {"dxf"},
}
JOBS = {"dxfout", "dxfin", "archive", "libdoc"}
# The screen parts of the jobs and of the frame may use the user interface as well.
SCREEN_ALLOWED = {"tui"}
SCREEN_PARTS = JOBS | {"frame"}
TOP_FOLDERS = {"program"}  # and the files directly in src/ (main.cpp): everything

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")


def folder_of(rel_path):
    parts = rel_path.split("/")
    return parts[0] if len(parts) > 1 else None


def may_include(rel, own, other):
    """Whether the file rel of folder own (None: src/ itself) may include from other."""
    if own is None or own in TOP_FOLDERS or other == own:
        return True
    if other in ALLOWED[own]:
        return True
    name = rel.rsplit("/", 1)[-1]
    return own in SCREEN_PARTS and other in SCREEN_ALLOWED and "_screen." in name


def check(src):
    """Returns the list of offending include lines as 'file:line: text (why)'."""
    problems = []
    known = set(ALLOWED) | TOP_FOLDERS
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = folder_of(rel)
            if own is not None and own not in known:
                problems.append(f"{rel}: folder {own}/ has no list of what it may include")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    other = folder_of(target)
                    if other is None or may_include(rel, own, other):
                        continue
                    where = f"{rel}:{number}: {line.strip()}"
                    if other not in known:
                        problems.append(f"{where} (no such level: {other}/)")
                    elif other in JOBS and own in JOBS | {"svgout"}:
                        problems.append(f"{where} (a job never includes another job)")
                    elif other == "tui" and own in JOBS:
                        problems.append(f"{where} (the user interface only in *_screen files)")
                    else:
                        problems.append(f"{where} (not allowed: {own} includes {other})")
    return problems


def self_test(src):
    """Plants offending includes in copies of src and expects each to be found."""
    plants = [
        ("platform/planted.h", '#include "program/main_menu.h"\n', "not allowed"),
        ("drawing/planted.cpp", '#include "dxfout/export.h"\n', "not allowed"),
        ("dxfout/planted.cpp", '#include "archive/archive.h"\n', "another job"),
        ("tui/planted.h", '  #  include "frame/config.h"\n', "not allowed"),
        ("dxf/planted.cpp", '#include "dxfin/group_reader.h"\n', "not allowed"),
        ("dxfout/export.cpp", '#include "tui/help.h"\n', "*_screen"),
        ("dxfin/solid_fill.cpp", '#include "tui/window.h"\n', "*_screen"),
        ("frame/errors.cpp", '#include "tui/keys.h"\n', "not allowed"),
        ("svgout/planted.cpp", '#include "dxfin/group_reader.h"\n', "another job"),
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
            # A plant in an existing file goes above its own text, which comes back after.
            path = os.path.join(copy, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            original = None
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    original = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write("#pragma once\n" + text + (original or ""))
            found = [p for p in check(copy) if p.startswith(rel + ":2:") and why in p]
            if not found:
                print(f"self-test: the planted include in {rel} was not found")
                failures += 1
            if original is None:
                os.remove(path)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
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
        print(f"{len(problems)} include(s) that their folder may not make")
        return 1
    print("includes: every file includes only what its folder may")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
