"""Checks of the uncovered game's screenshots: the scene alone over black."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

W, H = 320, 240


def scene(box_left):
    def expected(x, y):
        if box_left <= x < box_left + 20 and 150 <= y < 170:
            return (0, 255, 0)
        if 20 <= x < 120 and 20 <= y < 100:
            # Red at opacity 128 over the cleared black.
            return (pngpixels.normal_opacity(0, 255, 128), 0, 0)
        return (0, 0, 0)
    return expected


def check_all(folder):
    for name, box_left in (("u0.png", 200), ("u1.png", 230), ("u2.png", 260)):
        pngpixels.check_shot(os.path.join(folder, "save", name), scene(box_left), (W, H))


if __name__ == "__main__":
    {"make": lambda folder: None, "check": check_all}[sys.argv[1]](sys.argv[2])
