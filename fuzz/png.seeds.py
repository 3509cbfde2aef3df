#!/usr/bin/env python3
"""Writes small PNG files of every colour type into the folder given as the argument."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rows_of(width, height, bytes_per_row_fn):
    return [bytes_per_row_fn(y) for y in range(height)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    w, h = 5, 4
    text = chunk(b"tEXt", b"Comment\x00seed")
    seeds = {
        "grey1": png(w, h, 1, 0, rows_of(w, h, lambda y: bytes([0b10110000 ^ (y << 3)]))),
        "grey8": png(w, h, 8, 0, rows_of(w, h, lambda y: bytes((x * 50 + y) & 255 for x in range(w))), text),
        "grey16": png(w, h, 16, 0, rows_of(w, h, lambda y: b"".join(struct.pack(">H", x * 9000 + y) for x in range(w)))),
        "rgb8": png(w, h, 8, 2, rows_of(w, h, lambda y: bytes((x * 40 + y * 7 + c) & 255 for x in range(w) for c in range(3)))),
        "rgba16": png(w, h, 16, 6, rows_of(w, h, lambda y: b"".join(struct.pack(">HHHH", x, y, x * y, 65535 - x) for x in range(w)))),
        "ga8": png(w, h, 8, 4, rows_of(w, h, lambda y: bytes((x * 30 + c * 99) & 255 for x in range(w) for c in range(2)))),
        "rgba8": png(w, h, 8, 6, rows_of(w, h, lambda y: bytes((x + y * 3 + c * 60) & 255 for x in range(w) for c in range(4))), text),
        "palette": png(w, h, 2, 3, rows_of(w, h, lambda y: bytes([0b00011011, 0b01000000 | y])),
                       chunk(b"PLTE", bytes(range(12))) + chunk(b"tRNS", b"\x00\x80")),
        "palette8": png(w, h, 8, 3, rows_of(w, h, lambda y: bytes((x + y) % 3 for x in range(w))),
                        chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))),
    }
    # A chunk whose length claims far more than the file holds.
    seeds["claim"] = seeds["rgba8"][:33] + struct.pack(">I", 0x6F00000C) + b"tEXtComment\x00x"
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
