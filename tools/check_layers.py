"""Checks that includes run one way through the layers. Usage: check_layers.py FILE..."""

import re
import sys

# Lowest first. A file may include from its own layer and from those before it.
LAYERS = ["platform/", "blocks/", "engine/core/", "modules/", "engine/", "host/logging/", "radar/",
          "host/", "tools/"]


def layer_of(path):
    matches = [layer for layer in LAYERS if path.startswith(layer)]
    return LAYERS.index(max(matches, key=len)) if matches else len(LAYERS)


def module_of(path):
    return path.split("/")[:3] if path.startswith("modules/") else None


def fault(path, included):
    if layer_of(included) > layer_of(path):
        return "a higher layer"
    if module_of(path) and module_of(included) not in (None, module_of(path)):
        return "another module"
    return None


def main(paths):
    faults = []
    for path in paths:
        with open(path, encoding="utf-8") as source:
            for included in re.findall(r'^#include "(\w+/.+)"', source.read(), re.MULTILINE):
                if reason := fault(path, included):
                    faults.append(f"{path}: includes {included}, which belongs to {reason}")
    return "\n".join(faults) or None


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
