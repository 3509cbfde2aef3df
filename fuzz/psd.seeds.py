#!/usr/bin/env python3
"""Seeds for the PSD fuzz target: composites of 3 and 4 channels, raw and packed, and layers."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "games"))
import formatfiles  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
f = formatfiles
layers = [
    f.psd_layer("ab", 1, 2, 4, 6, list(zip((0, 1, 2, -1), f.pattern_planes(4, 3, 4, 1)))),
    f.psd_layer("abc", 0, 0, 2, 3, list(zip((0, 1, 2), f.pattern_planes(3, 2, 3, 2))), key=b"scrn", compression=1,
                blocks=[(b"luni", b"\0\0\0\x01\0a")], mask=bytes(20)),
]
seeds = {
    "rgb_raw": f.psd(7, 5, f.pattern_planes(7, 5, 3), 0),
    "rgb_rle": f.psd(7, 5, f.pattern_planes(7, 5, 3), 1),
    "rgba_rle": f.psd(7, 5, f.pattern_planes(7, 5, 4), 1),
    "layers": f.psd(8, 5, f.pattern_planes(8, 5, 4), 1, layers, merged_alpha=True),
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".psd"), "wb") as fh:
        fh.write(data)
