#!/usr/bin/env python3
"""Seeds for the .rft fuzz target: fonts of 8-bit and 32-bit glyphs in each version of the file."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "games"))
import formatfiles  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
f = formatfiles
seeds = {
    "grey": f.rft(b"rft1", {0x41: f.grey_glyph(5, 8, 1), 0x82A0: f.grey_glyph(8, 8, 2)}),
    "old": f.rft(b"rft0", {0x41: f.grey_glyph(5, 8, 3)}),
    "colour": f.rft(b"rft2", {0x41: f.colour_glyph(5, 8, 4)}),
    "header": f.rft(b"rft3", {0x41: f.colour_glyph(5, 8, 5)}, "[FONT]\nCHARSET=Shift_JIS\nCOLOR_32=1\n"),
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".rft"), "wb") as fh:
        fh.write(data)
