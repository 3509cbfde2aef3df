"""Writers of the picture and font formats beside PNG, for the tests and the test games: PSD
documents (raw or PackBits, with layers), ".mja" frame animations (JPEG frames from ImageMagick's
convert), ".rft" pre-rendered fonts (PNG glyph records), and JPEG files through convert.

Run as a program with a folder, it writes there the fixture set of the engine's unit tests; with
"bench-psd" and a path, the benchmark's PSD document."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngpixels  # noqa: E402


# ---- JPEG, through ImageMagick ------------------------------------------------------------------

def jpeg(picture, grey=False, extra=()):
    """A JPEG made by convert from the arguments of a picture, such as ["-size", "8x8", "xc:red"]."""
    args = ["convert"] + list(picture) + list(extra)
    if grey:
        args += ["-colorspace", "Gray", "-type", "Grayscale"]
    else:
        args += ["-type", "TrueColor", "-sampling-factor", "1x1"]
    args += ["-quality", "95", "jpg:-"]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


def solid_jpeg(width, height, colour, grey=False):
    return jpeg(["-size", "%dx%d" % (width, height), "xc:" + colour], grey)


# ---- PSD ----------------------------------------------------------------------------------------

def packbits(row):
    """PackBits of one row: runs of 3 or more equal bytes repeat, the rest are literals."""
    out, i, n = bytearray(), 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < n and i - start < 128:
            if i + 2 < n and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def planes_data(planes, width, height, compression):
    """Image data of consecutive planes (no compression word): raw, or the row table and rows."""
    if compression == 0:
        return b"".join(planes)
    rows = [packbits(p[y * width:(y + 1) * width]) for p in planes for y in range(height)]
    return b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)


def psd_layer(name, top, left, bottom, right, channels, key=b"norm", opacity=255, compression=0, blocks=(),
              mask=b""):
    """channels: list of (id, plane bytes of the layer's width x height)."""
    return dict(name=name, top=top, left=left, bottom=bottom, right=right, channels=channels, key=key,
                opacity=opacity, compression=compression, blocks=blocks, mask=mask)


def psd(width, height, planes, compression=0, layers=(), depth=8, mode=3, channels=None, merged_alpha=False):
    """A document whose composite image is the given planes (R, G, B and maybe A). With
    merged_alpha the layer count is negative, which tells readers that the composite's fourth
    channel is its transparency."""
    channels = len(planes) if channels is None else channels
    out = b"8BPS" + struct.pack(">H6sHIIHH", 1, b"\0" * 6, channels, height, width, depth, mode)
    out += struct.pack(">I", 0)  # colour mode data
    resources = b"8BIM" + struct.pack(">HBxI", 0x03ED, 0, 4) + b"\0\0\0\0"
    out += struct.pack(">I", len(resources)) + resources
    if layers:
        records, data = b"", b""
        for layer in layers:
            w, h = max(layer["right"] - layer["left"], 0), max(layer["bottom"] - layer["top"], 0)
            entries = b""
            for cid, plane in layer["channels"]:
                body = struct.pack(">H", layer["compression"]) + planes_data([plane], w, h, layer["compression"])
                entries += struct.pack(">hI", cid, len(body))
                data += body
            name = layer["name"].encode()
            pascal = bytes([len(name)]) + name
            pascal += b"\0" * (-len(pascal) % 4)
            extra = struct.pack(">I", len(layer["mask"])) + layer["mask"] + struct.pack(">I", 0) + pascal
            for key, block in layer["blocks"]:
                extra += b"8BIM" + key + struct.pack(">I", len(block)) + block
            records += struct.pack(">iiiiH", layer["top"], layer["left"], layer["bottom"], layer["right"],
                                   len(layer["channels"])) + entries
            records += b"8BIM" + layer["key"] + struct.pack(">BBBxI", layer["opacity"], 0, 0, len(extra)) + extra
        info = struct.pack(">h", -len(layers) if merged_alpha else len(layers)) + records + data
        info += b"\0" * (len(info) % 2)
        section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    else:
        section = b""
    out += struct.pack(">I", len(section)) + section
    return out + struct.pack(">H", compression) + planes_data(planes, width, height, compression)


def pattern_planes(width, height, channels, seed=0):
    """Planes whose values cover the whole byte range, alpha with 0, 1, 128, 254 and 255 among them."""
    planes = []
    for c in range(channels):
        if c == 3:
            values = [(0, 1, 128, 254, 255, 77)[(x + y * 3 + seed) % 6] for y in range(height) for x in range(width)]
        else:
            values = [(x * 37 + y * 71 + c * 101 + seed * 13) & 255 for y in range(height) for x in range(width)]
        planes.append(bytes(values))
    return planes


# ---- .mja ---------------------------------------------------------------------------------------

def mja(rate, frames, alpha=False):
    """frames: list of colour JPEG bytes, or (colour, alpha) pairs when alpha is set."""
    out = b"MJA" + bytes([1 if alpha else 0]) + struct.pack("<I", rate)
    for frame in frames:
        colour, grey = frame if alpha else (frame, None)
        out += struct.pack("<I", len(colour)) + colour
        if alpha:
            out += struct.pack("<I", len(grey)) + grey
    return out


# ---- .rft ---------------------------------------------------------------------------------------

SJIS_RANGES = [(0x21, 0x7E), (0xA1, 0xDF), (0x8140, 0x9FFC), (0xE040, 0xEAA4), (0xF040, 0xF9FC)]
TABLES = {
    b"rft0": [(0x21, 0x7E), (0xA1, 0xDF), (0x8141, 0x9FFC), (0xE040, 0xEAA4), (0xF040, 0xF9FC)],
    b"rft1": SJIS_RANGES,
    b"rft2": SJIS_RANGES,
    b"rft3": [(0, 0)] + SJIS_RANGES,
    b"rft3u": [(0, 0), (0x21, 0x7E), (0x80, 0xD7FF), (0xE000, 0xFFFF)],
}


def rft_index(table, code):
    before = 0
    for start, end in TABLES[table]:
        if start <= code <= end:
            return before + code - start
        before += end - start + 1
    return None


def rft(magic, records, header=None, unicode=False):
    """records: {code: bytes}; header: INI text of an "rft3" file (code 0)."""
    table = b"rft3u" if unicode else magic
    count = sum(end - start + 1 for start, end in TABLES[table])
    entries = [(0, 0)] * count
    body = b""
    base = 4 + 8 * count
    items = dict(records)
    if header is not None:
        items[0] = header.encode()
    for code, data in items.items():
        index = rft_index(table, code)
        if index is None:  # the table has no entry for it
            continue
        entries[index] = (base + len(body), len(data))
        body += data
    return magic + b"".join(struct.pack("<II", o, s) for o, s in entries) + body


def grey_glyph(width, height, seed):
    return pngpixels.encode(width, height, lambda x, y: (((x * 40 + y * 23 + seed) & 255),), 0)


def colour_glyph(width, height, seed):
    return pngpixels.encode(width, height, lambda x, y: ((x * 30 + seed) & 255, (y * 50) & 255, seed & 255,
                                                         (x * y * 20 + 10) & 255), 6)


# ---- The unit tests' set ------------------------------------------------------------------------

def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def unit_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    # PSD composites: 13 x 7 so that packed rows have runs and literals; raw and packed alike.
    for channels in (3, 4):
        planes = pattern_planes(13, 7, channels)
        # One layer as large as the document, so that other readers take the fourth channel as alpha.
        whole = [psd_layer("all", 0, 0, 7, 13, list(zip((0, 1, 2, -1)[:channels], planes)))]
        for compression, kind in ((0, "raw"), (1, "rle")):
            write(folder, "psd%d%s.psd" % (channels, kind), psd(13, 7, planes, compression, whole, merged_alpha=True))
    zero = pattern_planes(5, 3, 3) + [bytes(15)]
    write(folder, "psdzero.psd", psd(5, 3, zero))
    write(folder, "psd16.psd", psd(5, 3, pattern_planes(5, 3, 3), depth=16))
    write(folder, "psdcmyk.psd", psd(5, 3, pattern_planes(5, 3, 4), mode=4))
    # A raw document that claims far more pixels than it holds.
    write(folder, "psdshort.psd", psd(4000, 4000, [b"\x10" * 64] * 3))
    layers = [
        psd_layer("ab", 1, 2, 4, 6, list(zip((0, 1, 2, -1), pattern_planes(4, 3, 4, 1)))),
        psd_layer("abc", 0, 0, 2, 3, list(zip((0, 1, 2), pattern_planes(3, 2, 3, 2))), key=b"scrn", opacity=128,
                  compression=1, blocks=[(b"luni", b"\0\0\0\x03\0a\0b\0c\0\0")]),
        psd_layer("dodge", 3, 5, 5, 9, list(zip((-1, 0, 1, 2), pattern_planes(4, 2, 4, 3)[3:] +
                                                pattern_planes(4, 2, 3, 3))), key=b"div ",
                  mask=struct.pack(">iiiiBB2x", 0, 0, 1, 1, 0, 0)),
        psd_layer("mul", 2, 1, 3, 3, list(zip((0, 1, 2), pattern_planes(2, 1, 3, 4))), key=b"mul ", compression=1),
        psd_layer("empty", 0, 0, 0, 0, [(0, b""), (1, b""), (2, b""), (-1, b"")]),
    ]
    write(folder, "psdlayers.psd", psd(10, 6, pattern_planes(10, 6, 4), 1, layers))
    masked = [psd_layer("m", 0, 0, 1, 1, [(0, b"\1"), (1, b"\1"), (2, b"\1"), (-2, b"\1")])]
    write(folder, "psdusermask.psd", psd(1, 1, pattern_planes(1, 1, 3), 0, masked))

    # .mja: four solid frames of 16 x 8, red, lime, blue and white; alpha frames 255, 128, 64, 0.
    colours = ["#FF0000", "#00FF00", "#0000FF", "#FFFFFF"]
    greys = ["gray(255)", "gray(128)", "gray(64)", "gray(0)"]
    frames = [solid_jpeg(16, 8, c) for c in colours]
    alphas = [solid_jpeg(16, 8, g, grey=True) for g in greys]
    write(folder, "anim.mja", mja(10, frames))
    write(folder, "alpha.mja", mja(10, list(zip(frames, alphas)), alpha=True))
    whole = mja(10, frames[:3])
    write(folder, "cut.mja", whole + struct.pack("<I", len(frames[3])) + frames[3][:20])
    write(folder, "claim.mja", b"MJA\0" + struct.pack("<II", 10, 0xFFFFFFF0))
    write(folder, "norate.mja", mja(0, frames))
    write(folder, "noframes.mja", mja(10, []))
    write(folder, "notjpeg.mja", mja(10, [b"\xff\xd8garbage"] + frames))

    # .rft: index probes (each record names its entry) and glyph fonts.
    probes = [0x21, 0x41, 0xA5, 0x8140, 0x8141, 0x82A0, 0xF9FC]
    for magic, name in ((b"rft0", "probe0"), (b"rft1", "probe1"), (b"rft2", "probe2")):
        write(folder, name + ".rft", rft(magic, {c: b"entry %d" % rft_index(magic, c) for c in probes
                                               if rft_index(magic, c) is not None}))
    write(folder, "probe3.rft", rft(b"rft3", {c: b"entry %d" % rft_index(b"rft3", c) for c in probes},
                                    "[FONT]\nCHARSET=Shift_JIS\n"))
    uprobes = [0x41, 0x80, 0x3042, 0xD7FF, 0xE000, 0xFFFF]
    write(folder, "probe3u.rft", rft(b"rft3", {c: b"entry %d" % rft_index(b"rft3u", c) for c in uprobes},
                                     "[FONT]\nCHARSET=UTF-8\n", unicode=True))
    glyphs8 = {0x41: grey_glyph(12, 24, 1), 0x82A0: grey_glyph(24, 24, 2), 0x8140: grey_glyph(24, 24, 3)}
    write(folder, "grey_24.rft", rft(b"rft1", glyphs8))
    write(folder, "old_25.rft", rft(b"rft0", glyphs8))
    write(folder, "colour_24.rft", rft(b"rft2", {0x41: colour_glyph(12, 24, 4)}))
    write(folder, "wrongkind_24.rft", rft(b"rft1", {0x41: colour_glyph(12, 24, 5)}))
    write(folder, "header_24.rft", rft(b"rft3", {0x3042: colour_glyph(24, 24, 6)},
                                      "[FONT]\nCHARSET=UTF-8\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=12\n"
                                      "UNDERSCORE_SIZE=1\nUNDERSCORE_POSITION=22\nCOLOR_32=1\n", unicode=True))
    write(folder, "noa_24.rft", rft(b"rft1", {0x42: grey_glyph(12, 24, 7)}))


def bench_psd(path):
    """The benchmark's document: 1280 x 720, 4 channels, packed, of flat areas, steps and edges."""
    width, height = 1280, 720

    def value(c, x, y):
        if c == 3:
            return 255 if x < 900 else 255 - (x - 900) * 200 // 380
        if 200 <= x < 500 and 100 <= y < 400:
            return (40, 180, 90)[c]
        return ((x // 8) * (c + 1) + y // 6) & 255

    planes = [bytes(value(c, x, y) for y in range(height) for x in range(width)) for c in range(4)]
    with open(path, "wb") as f:
        f.write(psd(width, height, planes, 1))


if __name__ == "__main__":
    if sys.argv[1] == "bench-psd":
        bench_psd(sys.argv[2])
    else:
        unit_fixtures(sys.argv[1])
