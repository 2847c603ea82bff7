#!/usr/bin/env python3
"""The layer check on small source trees: it passes when every include points down or sideways
within a layer, and fails naming file and line for one include that points up."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# A tree that keeps to the layers.
GOOD = {
    "drivers/common/driverport.h": [],
    "drivers/melfx/melfx.cpp": ["drivers/common/driverport.h"],
    "platform/serialline.h": ["drivers/common/driverport.h"],
    "core/plclink.cpp": ["platform/serialline.h", "core/plclink.h"],
    "core/plclink.h": [],
    "screen/pagetick.cpp": ["core/plclink.h"],
    "parts/display/hmi_lamp.cpp": ["screen/pagetick.h", "core/plclink.h"],
    "macro/engine.cpp": ["parts/display/hmi_lamp.h", "alarms/alarm.h"],
    "alarms/alarm.h": [],
    "shell/mainwindow.cpp": ["macro/engine.h", "parts/display/hmi_lamp.h"],
    "app/main.cpp": ["shell/mainwindow.h"],
    "unpacker/unpack.cpp": ["core/entryname.h", "platform/entryfolder.h"],
}

# One file added to the good tree, with its include on line 3, which must be named (a folder
# with no layer is named at line 1).
BAD = [
    ("core/projectload.cpp", "screen/pagetick.h"),
    ("core/startup.cpp", "shell/mainwindow.h"),
    ("platform/window.cpp", "core/plclink.h"),
    ("screen/factory.cpp", "parts/display/hmi_lamp.h"),
    ("parts/keypad.cpp", "shell/mainwindow.h"),
    ("sysmenu/menu.cpp", "shell/mainwindow.h"),
    ("shell/x.cpp", "app/main.h"),
    ("drivers/common/frame.cpp", "platform/serialline.h"),
    ("drivers/melfx/map.cpp", "core/plclink.h"),
    ("unpacker/x.cpp", "screen/pagetick.h"),
    ("newroom/x.cpp", "core/plclink.h"),
]


def write(root, relative, includes, before=("// first", "")):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as handle:
        for line in before:
            handle.write(line + "\n")
        for included in includes:
            handle.write(f'#include "{included}"\n')
        handle.write('#include "local.h"\n#include <QString>\n')


def run(root):
    result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as base:
        good = os.path.join(base, "good", "src")
        for relative, includes in GOOD.items():
            write(good, relative, includes)
        code, output = run(good)
        if code != 0:
            failures.append(f"the good tree failed:\n{output}")

        for index, (relative, included) in enumerate(BAD):
            root = os.path.join(base, f"bad{index}", "src")
            for good_file, includes in GOOD.items():
                write(root, good_file, includes)
            write(root, relative, [included])
            code, output = run(root)
            line = 1 if relative.startswith("newroom/") else 3
            expected = os.path.relpath(os.path.join(root, relative)) + f":{line}:"
            if code != 1 or expected not in output:
                failures.append(f"{relative} including {included}: exit {code}, wanted {expected} in:\n{output}")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"layer check: good tree passes, {len(BAD)} upward includes fail with file and line")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
