"""Checks of the vertical-writing game's screenshot.

The line of the default layer is written down the screen in "@" + the default face, the line of the
"across" layer across it in the default face, both white on black. The horizontal line must show
the font's upright glyphs as FreeType renders them (within what the screenshot scaler's fixed-point
weights lose). In the vertical line each glyph is compared with where and how it should stand:
あ upright, as in the horizontal line; 。 and ー in the vertical forms of HarfBuzz's own vertical
shaping of the same font, where HarfBuzz places them; A lying along the line (the horizontal A
turned a quarter clockwise). A turned line is drawn through the layer sampler, which filters it half
a pixel off the glyph cells, so the vertical line is compared by correlation within a pixel of the
place: the expected glyph must match closely, and every wrong one (the upright form, the glyph lying
or standing where it should not) clearly less, unless it looks as the expected one does."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

FACE = "ＭＳ ゴシック"
SIZE = 32
ACROSS = (8, 8)  # text origin of the horizontal line: its cells run right from here
DOWN = (300, 8)  # text origin of the vertical line: its column lies left of it, its cells run down
# The text of both lines, and whether the character stands upright in the vertical line.
TEXT = [(0x3042, True), (0x3002, True), (0x30FC, True), (0x41, False)]
SCALER_TOLERANCE = 2
MATCH = 0.85   # correlation of the expected glyph with the vertical line's
MARGIN = 0.2   # by which every wrong glyph must fall short of it


def make(folder):
    pass


class Glyph:
    def __init__(self, line):
        fields = dict(f.split("=", 1) for f in line.split()[1:])
        self.glyph = int(fields["glyph"])
        self.advance = int(fields["advance"])
        self.left = int(fields["left"])
        self.top = int(fields["top"])
        width, rows = int(fields["width"]), int(fields["rows"])
        data = bytes.fromhex(fields["coverage"])
        self.image = crop([[screen_value(data[y * width + x]) for x in range(width)] for y in range(rows)])


def shaped(mode):
    """HarfBuzz's glyphs for TEXT in the default face (ltr, ttb or ttb-upright), in the font file
    fontconfig matches for it as the system font does (the Japanese language first)."""
    tool = os.environ.get("TALIVEN_SHAPE_GLYPHS")
    if not tool:
        raise SystemExit("TALIVEN_SHAPE_GLYPHS is not set")
    font = subprocess.run(["fc-match", "-f", "%{file}", FACE + ":lang=ja:scalable=true"],
                          check=True, capture_output=True, text=True).stdout
    out = subprocess.run([tool, font, str(SIZE), mode] + ["%x" % c for c, _ in TEXT],
                         check=True, capture_output=True, text=True).stdout
    return [Glyph(line) for line in out.splitlines()]


def screen_value(coverage):
    """A coverage value through the system font's 65 grey levels and the software blend, white on black."""
    level = (coverage * 64 + 127) // 255
    alpha = 255 if level > 63 else level * 4
    return pngpixels.normal_alpha(0, 255, alpha)


def ink_origin(image):
    ys = [y for y, row in enumerate(image) if any(row)]
    xs = [x for x in range(len(image[0])) if any(row[x] for row in image)]
    return (xs[0], ys[0]) if ys else None


def crop(image):
    """The smallest part of the image that holds all of its ink."""
    origin = ink_origin(image) if image else None
    if not origin:
        return []
    ys = [y for y, row in enumerate(image) if any(row)]
    xs = [x for x in range(len(image[0])) if any(row[x] for row in image)]
    return [row[xs[0]:xs[-1] + 1] for row in image[ys[0]:ys[-1] + 1]]


def same(a, b):
    """The same ink, pixel for pixel, within what the screenshot scaler may lose."""
    return (len(a) == len(b) and all(len(ra) == len(rb) for ra, rb in zip(a, b))
            and all(abs(p - q) <= SCALER_TOLERANCE for ra, rb in zip(a, b) for p, q in zip(ra, rb)))


def turned_clockwise(image):
    rows, width = len(image), len(image[0])
    return [[image[rows - 1 - x][y] for x in range(rows)] for y in range(width)]


def correlation(block, image, ox, oy):
    """Pearson correlation of the block with the image placed at (ox, oy) on an empty block."""
    a, b = [], []
    for y, row in enumerate(block):
        for x, p in enumerate(row):
            a.append(p)
            iy, ix = y - oy, x - ox
            b.append(image[iy][ix] if 0 <= iy < len(image) and 0 <= ix < len(image[0]) else 0)
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    num = sum((p - ma) * (q - mb) for p, q in zip(a, b))
    da = sum((p - ma) ** 2 for p in a) ** 0.5
    db = sum((q - mb) ** 2 for q in b) ** 0.5
    return num / (da * db) if da and db else 0.0


def filtered(image):
    """The image as the layer sampler shows it half a pixel off: each pixel the mean of a 2 x 2 square."""
    rows, width = len(image), len(image[0])
    at = lambda x, y: image[y][x] if 0 <= y < rows and 0 <= x < width else 0  # noqa: E731
    return [[(at(x - 1, y - 1) + at(x, y - 1) + at(x - 1, y) + at(x, y)) / 4 for x in range(width + 1)]
            for y in range(rows + 1)]


def match(block, image, place):
    """How closely the block shows the image at the place, give or take a pixel, filtered as a turned line is."""
    soft = filtered(image)
    return max(correlation(block, soft, place[0] + dx, place[1] + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def canvas(glyph, width, height):
    """A block of the given size showing the glyph (image, place) filtered as a turned line is."""
    image, (ox, oy) = glyph
    soft = filtered(image)
    return [[soft[y - oy][x - ox] if 0 <= y - oy < len(soft) and 0 <= x - ox < len(soft[0]) else 0
             for x in range(width)] for y in range(height)]


def block(pixels, x0, y0, width, height):
    image = []
    for y in range(y0, y0 + height):
        row = []
        for x in range(x0, x0 + width):
            r, g, b = pixels[y][x][:3]
            if not r == g == b:
                raise SystemExit("(%d, %d) is not grey: %s" % (x, y, (r, g, b)))
            row.append(r)
        image.append(row)
    return image


def check(folder):
    width, height, pixels = pngpixels.read(os.path.join(folder, "shot.png"))
    if (width, height) != (320, 240):
        raise SystemExit("shot.png is %dx%d" % (width, height))
    across_glyphs, forms, bare = shaped("ltr"), shaped("ttb"), shaped("ttb-upright")
    if [g.glyph for g in forms] == [g.glyph for g in bare]:
        raise SystemExit("the font shapes no character of the line to a vertical form")
    x, y = ACROSS[0], DOWN[1]
    for (code, upright), flat, form, plain in zip(TEXT, across_glyphs, forms, bare):
        name = "U+%04X" % code
        across_block = block(pixels, x, ACROSS[1], flat.advance, SIZE)
        across = crop(across_block)
        if not across or not same(across, flat.image):
            raise SystemExit("%s across is not the font's upright glyph" % name)
        ax, ay = ink_origin(across_block)
        advance = form.advance if upright else flat.advance
        down = block(pixels, DOWN[0] - SIZE, y, SIZE, advance)

        # Where a glyph stands in the vertical line's cell as HarfBuzz places it, and where the
        # horizontal line's glyph lies once the line is turned.
        def standing(g):
            return g.image, (SIZE // 2 + g.left, g.top)
        lying = (turned_clockwise(across), (SIZE - ay - len(across), ax))
        if upright:
            if form.glyph == flat.glyph:
                expected = ("the upright glyph of the horizontal line", (across, standing(form)[1]))
            else:
                expected = ("HarfBuzz's vertical form", standing(form))
            wrong = [("the glyph lying", lying)]
            if plain.glyph != form.glyph:
                wrong.append(("the upright form", standing(plain)))
        else:
            expected = ("lying along the line", lying)
            wrong = [("the glyph standing", standing(plain))]
        score = match(down, *expected[1])
        if score < MATCH:
            raise SystemExit("%s in the vertical line is not %s (correlation %.3f)" % (name, expected[0], score))
        for what, (image, place) in wrong:
            # A wrong glyph that looks as the expected one does (ー lying is much the vertical ー)
            # cannot be told from it.
            if match(canvas(expected[1], SIZE, advance), image, place) > 1 - MARGIN:
                continue
            other = match(down, image, place)
            if other > score - MARGIN:
                raise SystemExit("%s in the vertical line is as near to %s as to %s (%.3f against %.3f)"
                                 % (name, what, expected[0], other, score))
        x += flat.advance
        y += advance


if __name__ == "__main__":
    {"make": make, "check": check}[sys.argv[1]](sys.argv[2])
