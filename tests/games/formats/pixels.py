"""Pictures of the formats game (PSD, JPEG, PNG and a pre-rendered font), and the checks of its
screenshots: each region against the blend formulas, the JPEG ones within the codec's loss."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import formatfiles  # noqa: E402
import pngpixels  # noqa: E402

W, H = 320, 240
LEFT, RIGHT = (40, 80, 120), (200, 160, 120)
JPEG_COLOUR = (30, 200, 90)
CHARA_TOP = (250, 20, 20)
CHARA_BOTTOM = (120, 60, 240)  # shown at alpha 128; the file holds it matted with white
EDIT = (100, 50, 200)
CLIP = [(250, 200, 40), (250, 200, 40), (40, 40, 250)]  # at 1 frame a second, each at alpha 128
MAGENTA = (255, 0, 255)


def back(x, y):
    return LEFT if x < W // 2 else RIGHT


def matted(c, a):
    """What a PSD stores for colour c at alpha a: the colour blended with white."""
    return 255 + (c - 255) * a // 255


def unmatte(c, a):
    return max(0, (c - 255) * 256 // a + 255) if 0 < a < 255 else c


def make(folder):
    planes = [bytes(back(x, y)[c] for y in range(H) for x in range(W)) for c in range(3)]
    open(os.path.join(folder, "back.psd"), "wb").write(formatfiles.psd(W, H, planes, 1))
    top = [CHARA_TOP[c] for c in range(3)]
    bottom = [matted(CHARA_BOTTOM[c], 128) for c in range(3)]
    chara = [bytes((top[c] if y < 24 else bottom[c]) for y in range(48) for x in range(48)) for c in range(3)]
    chara.append(bytes((255 if y < 24 else 128) for y in range(48) for x in range(48)))
    layer = [formatfiles.psd_layer("chara", 0, 0, 48, 48, list(zip((0, 1, 2, -1), chara)))]
    open(os.path.join(folder, "chara.psd"), "wb").write(formatfiles.psd(48, 48, chara, 0, layer, merged_alpha=True))
    subprocess.run(["convert", "-size", "64x64", "xc:rgb(%d,%d,%d)" % JPEG_COLOUR, "-quality", "95",
                    os.path.join(folder, "pic.jpg")], check=True)
    subprocess.run(["convert", "-size", "64x64", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 31,63",
                    "-colorspace", "Gray", "-type", "Grayscale", "-quality", "95", os.path.join(folder, "pic_a.jpg")],
                   check=True)
    frames = [(formatfiles.solid_jpeg(32, 32, "rgb(%d,%d,%d)" % c), formatfiles.solid_jpeg(32, 32, "gray(128)", True))
              for c in CLIP]
    open(os.path.join(folder, "clip.mja"), "wb").write(formatfiles.mja(1, frames, alpha=True))
    pngpixels.write(os.path.join(folder, "red.png"), 16, 16, lambda x, y: (255, 0, 0))
    pngpixels.write(os.path.join(folder, "blue.png"), 16, 16, lambda x, y: (0, 0, 255))
    pngpixels.write(os.path.join(folder, "edit.png"), 32, 32, lambda x, y: EDIT)
    pngpixels.write(os.path.join(folder, "dot.png"), 4, 4, lambda x, y: (255, 255, 255))
    # 'A': a solid 10 x 20 block in a 12 x 24 cell, so that its pixels tell this font from any other.
    glyph = pngpixels.encode(12, 24, lambda x, y: (255 if 1 <= x <= 10 and 2 <= y <= 21 else 0,), 0)
    open(os.path.join(folder, "glyphs_24.rft"), "wb").write(formatfiles.rft(b"rft1", {0x41: glyph}))


def blend(d, s, a):
    return pngpixels.normal_alpha(d, s, a)


def edited(c):
    c = min(255, 255 - c + 16)
    return c * 128 >> 8


def scene(x, y, anime):
    """The expected colour at (x, y) and the tolerance it is checked with; None: not checked. With
    anime set, the time is past the animation's second frame and the clip's last one."""
    if 2 <= x < 6 and 3 <= y < 7:
        return (255, 255, 255), 0
    if 20 <= x < 84 and 20 <= y < 84:
        lx = x - 20
        if 24 <= lx < 40:
            return None  # the mask's edge, blurred by the codec
        if lx < 32:
            return tuple(blend(back(x, y)[i], JPEG_COLOUR[i], 255) for i in range(3)), 6
        return back(x, y), 0
    if 120 <= x < 168 and 20 <= y < 68:
        if y - 20 < 24:
            return tuple(blend(back(x, y)[i], CHARA_TOP[i], 255) for i in range(3)), 0
        shown = [unmatte(matted(CHARA_BOTTOM[i], 128), 128) for i in range(3)]
        return tuple(blend(back(x, y)[i], shown[i], 128) for i in range(3)), 0
    if 200 <= x < 216 and 150 <= y < 166:
        return ((0, 0, 255) if anime else (255, 0, 0)), 0
    if 240 <= x < 272 and 20 <= y < 52:
        colour = CLIP[2 if anime else 0]
        return tuple(blend(back(x, y)[i], colour[i], 128) for i in range(3)), 6
    if 10 <= x < 42 and 150 <= y < 182:
        lx, ly = x - 10, y - 150
        if 2 <= lx < 6 and 3 <= ly < 7:
            return (255, 255, 255), 0
        return tuple(edited(c) for c in EDIT), 0
    if 60 <= x < 92 and 150 <= y < 182:
        return EDIT, 0
    if 90 <= y < 150:
        return None  # the text, counted below
    return back(x, y), 0


def check_shot(folder, name, anime):
    width, height, rows = pngpixels.read(os.path.join(folder, "save", name))
    if (width, height) != (W, H):
        raise SystemExit("%s: size %dx%d" % (name, width, height))
    for y in range(H):
        for x in range(W):
            want = scene(x, y, anime)
            # The screenshot's scaler mixes the pixels beside an edge, and loses up to 2 steps.
            near = [scene(min(max(x + dx, 0), W - 1), min(max(y + dy, 0), H - 1), anime)
                    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))]
            if want is None or any(n != want for n in near):
                continue
            colour, tolerance = want
            got = rows[y][x][:3]
            if any(abs(g - w) > tolerance + 2 for g, w in zip(got, colour)):
                raise SystemExit("%s (%d, %d): %s, expected %s" % (name, x, y, got, colour))
    # "AA" in the pre-rendered font: two solid 10 x 20 blocks of the text colour, nothing else.
    text = [(x, y) for y in range(90, 150) for x in range(W)
            if all(abs(g - w) <= 3 for g, w in zip(rows[y][x][:3], MAGENTA))]
    if len(text) != 2 * 10 * 20 or max(y for _, y in text) - min(y for _, y in text) != 19:
        raise SystemExit("%s: %d pixels of the text colour, not two glyph blocks" % (name, len(text)))
    return rows


def check_all(folder):
    first = check_shot(folder, "s1.png", False)
    check_shot(folder, "s2.png", True)
    # Loading rebuilds the scene: the edits are replayed and the animation starts again.
    if check_shot(folder, "s3.png", False) != first:
        raise SystemExit("s3.png differs from s1.png")


if __name__ == "__main__":
    {"make": make, "check": check_all}[sys.argv[1]](sys.argv[2])
