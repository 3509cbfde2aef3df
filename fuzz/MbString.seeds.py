#!/usr/bin/env python3
"""Seeds for the string helper fuzz target: kind byte, delimiter length byte, then text."""
import os
import sys

out = sys.argv[1]
seeds = [
    b"\x00\x00,a,b\x82\xa0,\x95\\,c",
    b"\x02\x00\n\xe3\x81\x82\n\xe3\x81\r\n",
    b"\x01\x01::\xa4\xa2::\x8e\xb1\x8f",
    b"\x00\x00^a^,b^\n\\\x95\x5c,\x82",
    b"\x02\x02abc\xf0\x9f\x98",
]
for i, seed in enumerate(seeds):
    with open(os.path.join(out, "seed%d" % i), "wb") as f:
        f.write(seed)
