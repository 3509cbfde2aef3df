"""PNG files for the game tests: written from pixel functions and read back into rows of tuples.

Only the forms the engine and the tests use: 8-bit grey, RGB and RGBA, every filter type."""
import os
import struct
import zlib

CHANNELS = {0: 1, 2: 3, 6: 4}


def write(path, width, height, pixel, color_type=2):
    """pixel(x, y) gives a tuple of the colour type's channels (grey, RGB or RGBA)."""
    with open(path, "wb") as out:
        out.write(encode(width, height, pixel, color_type))


def encode(width, height, pixel, color_type=2):
    """The bytes of the PNG file that write() writes."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    """Returns (width, height, rows), rows[y][x] a tuple of the file's channels."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, width, height, color_type = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or color_type not in CHANNELS:
                raise ValueError(path + ": unsupported PNG form")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    n = CHANNELS[color_type]
    raw = zlib.decompress(idat)
    stride = width * n
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = previous[i]
            c = previous[i - n] if i >= n else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 255
        rows.append([tuple(line[x * n:(x + 1) * n]) for x in range(width)])
        previous = line
    return width, height, rows


def normal_alpha(d, s, a):
    """The software alpha blend of one channel."""
    return d + ((s - d) * a >> 8)


def normal_alpha_opacity(d, s, a, o):
    return d + ((o * (s - d) >> 8) * a >> 8)


def normal_opacity(d, s, o):
    return d + (o * (s - d) >> 8)


# The screenshot scaler's fixed-point weights may lose up to this much of a channel.
SCALER_TOLERANCE = 2


def check_shot(path, expected, size, points=None):
    """Exits with a message unless the screenshot at path has the given size and each of the points
    (every third pixel when none are given) whose neighbours expect the same colour is within the
    scaler's tolerance of expected(x, y), an RGB tuple; pixels beside an edge mix both sides."""
    name = os.path.basename(path)
    width, height, rows = read(path)
    if (width, height) != tuple(size):
        raise SystemExit("%s: size %dx%d, expected %dx%d" % (name, width, height, size[0], size[1]))
    for x, y in points or [(x, y) for y in range(0, height, 3) for x in range(0, width, 3)]:
        want = expected(x, y)
        near = [expected(min(max(x + dx, 0), width - 1), min(max(y + dy, 0), height - 1))
                for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))]
        if any(n != want for n in near):
            continue
        got = rows[y][x][:3]
        if any(abs(g - w) > SCALER_TOLERANCE for g, w in zip(got, want)):
            raise SystemExit("%s (%d, %d): %s, expected %s" % (name, x, y, got, want))
