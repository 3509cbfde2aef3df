#!/usr/bin/env python3
"""Seeds for the JPEG fuzz target: flag byte, colour length (big-endian u16), colour JPEG, alpha JPEG.

The JPEGs are written by ImageMagick's convert: baseline, progressive, grey and subsampled."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "games"))
import formatfiles  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
colour = formatfiles.jpeg(["-size", "12x9", "gradient:red-blue"])
progressive = formatfiles.jpeg(["-size", "12x9", "gradient:red-blue"], extra=["-interlace", "JPEG"])
grey = formatfiles.jpeg(["-size", "12x9", "gradient:white-black"], grey=True)
subsampled = formatfiles.jpeg(["-size", "17x9", "plasma:fractal", "-seed", "2"])
seeds = {
    "colour": b"\0" + struct.pack(">H", len(colour)) + colour,
    "progressive": b"\0" + struct.pack(">H", len(progressive)) + progressive,
    "grey": b"\0" + struct.pack(">H", len(grey)) + grey,
    "subsampled": b"\0" + struct.pack(">H", len(subsampled)) + subsampled,
    "pair": b"\1" + struct.pack(">H", len(colour)) + colour + grey,
    "cut": b"\0" + struct.pack(">H", len(colour)) + colour[:len(colour) * 2 // 3],
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(data)
