"""The saved scene uses the pictures of the layers game; its screenshots are checked the same way."""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
module_source = importlib.util.spec_from_file_location("layers_pixels", os.path.join(here, "..", "layers", "pixels.py"))
layers = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(layers)


def check_all(folder):
    layers.check(folder, "before.png", lambda x, y: layers.scene(x, y, 128, False))
    layers.check(folder, "cleared.png", lambda x, y: (0, 0, 0))
    layers.check(folder, "after.png", lambda x, y: layers.scene(x, y, 128, False))


if __name__ == "__main__":
    {"make": layers.make, "check": check_all}[sys.argv[1]](sys.argv[2])
