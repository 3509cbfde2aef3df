"""Pictures for the bigpictures game, and the checks of the background in its screenshots."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

W, H = 320, 240
WIDE = 2000
TALL = 1500
# The tall picture, scaled 1.5 times about its centre at x = 240 + 30, covers the screen from
# x = 225 on.
TALL_LEFT = 225


def band(x):
    """Bands 50 pixels wide, each of its own colour, so that any part of the picture tells where it is."""
    i = x // 50
    return ((i * 37) % 256, (i * 91 + 40) % 256, 255 - (i * 53) % 256)


def wide(x, y):
    return band(x)


def tall(x, y):
    return (255, 255, 255, 128) if (y // 40) % 2 else (0, 0, 0, 255)


def make(folder):
    pngpixels.write(os.path.join(folder, "wide.png"), WIDE, H, wide)
    pngpixels.write(os.path.join(folder, "tall.png"), 60, TALL, tall, 6)


def check_all(folder):
    points = [(x, y) for y in range(0, H, 3) for x in range(0, TALL_LEFT - 3, 3)]
    for name, left in (("b0.png", 0), ("b1.png", -1000), ("b2.png", -1680)):
        pngpixels.check_shot(os.path.join(folder, "save", name), lambda x, y: band(x - left), (W, H), points)


if __name__ == "__main__":
    {"make": make, "check": check_all}[sys.argv[1]](sys.argv[2])
