#!/usr/bin/env python3
"""Checks that every top folder includes only the folders below it.

Reads each `#include "top/..."` line of every .cpp and .h under the source folders and fails
with the file, the line and the arrow when a line crosses to a top folder it may not include.
The floors and the few allowed sideways steps are listed once, below. Tests, benchmarks and
fuzz targets may include anything and are not read.

Usage: check-includes.py [source root]   (default: the folder above this script)
"""

import os
import re
import sys

# The floors: what each top folder may include besides itself.
GROUND = ["foundation"]
CONTRACTS = GROUND + ["interfaces"]
OS_LAYER = CONTRACTS + ["platform"]
KIT = OS_LAYER + ["component"]

FLOORS = {
    "foundation": [],
    "interfaces": GROUND,
    "platform": CONTRACTS,
    "component": OS_LAYER,
    "oru": KIT,
    # Modules, side by side: none includes another.
    "audio": KIT,
    "core": KIT,
    "gui": KIT,
    "visual": KIT,
    # tessel's two libraries: the markup engine stands on the script language; the module's
    # entry points on both.
    "script": KIT,
    "markup": KIT + ["script"],
    "tessel": KIT + ["script", "markup"],
    # Programs.
    "launcher": KIT,
    "enlistmod": KIT,
}

# Sideways steps: (including file or folder, included file or folder).
ALLOWED_STEPS = [
    # The audio tap is a chain module on the audio modules' framed base.
    ("visual/audio_tap.h", "audio/common/framed_module.h"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def within(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def allowed(source, target):
    source_top = source.split("/", 1)[0]
    target_top = target.split("/", 1)[0]
    if target_top == source_top or target_top in FLOORS[source_top]:
        return True
    return any(within(source, s) and within(target, t) for s, t in ALLOWED_STEPS)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    faults = []
    for top in FLOORS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                source = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if target.split("/", 1)[0] not in FLOORS:
                            continue  # the folder's own relative includes, third-party headers
                        if not allowed(source, target):
                            arrow = f"{top} -> {target.split('/', 1)[0]}"
                            faults.append(f"{source}:{number}: {arrow} not allowed: {target}")
    for fault in sorted(faults):
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include line(s) cross the floors (scripts/check-includes.py)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
