#!/usr/bin/env python3
"""Checks that every #include "dir/..." under src/ points to its own layer or one beneath.

The layers, lowest first:
  drivers/common  the driver ABI, the port interface and the shared frame code
  platform        operating-system services (Qt Core only)
  core            the runtime core (Qt Core, Network, SerialPort, zlib)
  screen          pages, windows, loader, factory dispatch, navigation, tick, message boxes
  parts           the part widgets and their builders
  rooms           the subsystems (macro, alarms, logging, charts, sysmenu, devmon, ladder);
                  a room may include another room
  shell           main window, bezel, options, menus, the project road, start-up
  app             main()
Plug-ins built on their own: a driver (drivers/<name>) includes only drivers/common, the
package unpacker includes core and beneath, the viewer includes nothing of the program.

Usage: checklayers.py [SRC_DIR]   (default: the src/ folder next to this script's folder)
Prints each upward include as "file:line: ..." and exits with 1 when there is one.
"""
import os
import re
import sys

RANKS = {
    "drivers/common": 0,
    "platform": 1,
    "core": 2,
    "screen": 3,
    "parts": 4,
    "macro": 5,
    "alarms": 5,
    "logging": 5,
    "charts": 5,
    "sysmenu": 5,
    "devmon": 5,
    "ladder": 5,
    "shell": 6,
    "app": 7,
}

# Separately built programs and plug-ins: the folders each may include besides its own.
PLUGINS = {
    "unpacker": {"core", "platform", "drivers/common"},
    "viewer": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def folder_of(relative_path):
    """The layer folder a path (relative to src/) belongs to, e.g. "core" or "drivers/melfx"."""
    parts = relative_path.split("/")
    if parts[0] == "drivers" and len(parts) > 2:
        return "drivers/" + parts[1]
    return parts[0]


def may_include(source, target):
    if source == target:
        return True
    if source in PLUGINS:
        return target in PLUGINS[source]
    if source.startswith("drivers/"):
        return target == "drivers/common"
    if source not in RANKS or target not in RANKS:
        return False
    return RANKS[target] <= RANKS[source]


def check(src_dir):
    problems = []
    top_folders = {name for name in os.listdir(src_dir) if os.path.isdir(os.path.join(src_dir, name))}
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, src_dir).replace(os.sep, "/")
            shown = os.path.relpath(path)
            if "/" not in relative:
                continue
            source = folder_of(relative)
            if source not in RANKS and source not in PLUGINS and not source.startswith("drivers/"):
                problems.append(f"{shown}:1: folder '{source}' has no layer; add it to {sys.argv[0]}")
                continue
            with open(path, encoding="utf-8", errors="replace") as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue
                    included = match.group(1)
                    if included.split("/")[0] not in top_folders:
                        continue  # not one of the program's folders
                    target = folder_of(included)
                    if not may_include(source, target):
                        problems.append(f"{shown}:{number}: {source} may not include \"{included}\" ({target} is above it)")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    problems = check(os.path.normpath(src_dir))
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check: {len(problems)} include(s) point to a higher layer", file=sys.stderr)
        return 1
    print("layer check: every include points to its own layer or one beneath")
    return 0


if __name__ == "__main__":
    sys.exit(main())
