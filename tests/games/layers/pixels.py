"""Pictures for the layers game, and the checks of its screenshots against the blend formulas."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

LEFT, RIGHT = (200, 40, 40), (40, 40, 200)
W, H = 320, 240


def bg(x, y):
    return LEFT if x < W // 2 else RIGHT


def chara(x, y):
    # Opaque green above, half-transparent yellow below, a transparent column at the right.
    if x >= 56:
        return (0, 0, 0, 0)
    return (0, 220, 0, 255) if y < 48 else (250, 250, 0, 128)


def make(folder):
    pngpixels.write(os.path.join(folder, "bg.png"), W, H, bg)
    pngpixels.write(os.path.join(folder, "chara.png"), 64, 96, chara, 6)
    pngpixels.write(os.path.join(folder, "rule.png"), W, H, lambda x, y: (x * 255 // (W - 1),), 0)


def scene(x, y, alpha, box):
    d = bg(x, y)
    if 100 <= x < 164 and 60 <= y < 156:
        s = chara(x - 100, y - 60)
        if s[3] != 0:
            if alpha == 255:
                d = tuple(pngpixels.normal_alpha(d[i], s[i], s[3]) for i in range(3))
            else:
                d = tuple(pngpixels.normal_alpha_opacity(d[i], s[i], s[3], alpha) for i in range(3))
    if box and 10 <= x < 50 and 10 <= y < 30:
        d = (255, 255, 255)
    return d


def check(folder, name, expected, size=(W, H), points=None):
    pngpixels.check_shot(os.path.join(folder, "save", name), expected, size, points)


def check_all(folder):
    check(folder, "s0.png", lambda x, y: (0, 0, 0))
    check(folder, "s1.png", lambda x, y: scene(x, y, 255, False))
    check(folder, "s2.png", lambda x, y: scene(x, y, 128, False))
    check(folder, "s3.png", lambda x, y: scene(x, y, 255, True))
    # Halved: pixels well inside uniform areas keep their colours.
    check(folder, "s4.png", lambda x, y: (255, 255, 255) if x < 25 and 5 < y < 15 else bg(x * 2, y * 2),
          (160, 120), [(20, 10), (10, 60), (70, 60), (100, 100), (150, 5)])
    check(folder, os.path.join("shots", "s5.png"), lambda x, y: (255, 255, 255) if 10 <= x < 50 and 10 <= y < 30
          else (0, 0, 0))


if __name__ == "__main__":
    {"make": make, "check": check_all}[sys.argv[1]](sys.argv[2])
