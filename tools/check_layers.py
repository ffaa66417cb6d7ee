"""Checks that includes run one way through the layers, and that no two of the product's headers
define a type of the same name. Usage: check_layers.py FILE...

The modules share a namespace and never see each other, so the compiler would miss such a pair, and
the linker would silently keep the inline functions of one for both.
"""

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


def types_of(path, text):
    if not path.endswith(".h") or layer_of(path) >= LAYERS.index("tools/"):
        return []
    return re.findall(r"^(?:struct|class|enum class|enum) (\w+) [:{]", text, re.MULTILINE)


def main(paths):
    faults = []
    homes = {}
    for path in paths:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        for included in re.findall(r'^#include "(\w+/.+)"', text, re.MULTILINE):
            if reason := fault(path, included):
                faults.append(f"{path}: includes {included}, which belongs to {reason}")
        for name in types_of(path, text):
            if homes.setdefault(name, path) != path:
                faults.append(f"{path}: defines {name}, as does {homes[name]}")
    return "\n".join(faults) or None


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
