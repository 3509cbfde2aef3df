#!/usr/bin/env python3
"""Seeds for the .mja fuzz target: frames with and without alpha, JPEGs by ImageMagick's convert."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "games"))
import formatfiles  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
frames = [formatfiles.solid_jpeg(8, 4, c) for c in ("#FF0000", "#00FF00", "#0000FF")]
alphas = [formatfiles.solid_jpeg(8, 4, g, grey=True) for g in ("gray(255)", "gray(100)", "gray(0)")]
seeds = {
    "plain": formatfiles.mja(10, frames),
    "alpha": formatfiles.mja(30, list(zip(frames, alphas)), alpha=True),
    "cut": formatfiles.mja(10, frames)[:-9],
    "claim": b"MJA\0" + struct.pack("<II", 10, 0xFFFFFFF0),
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".mja"), "wb") as fh:
        fh.write(data)
