#!/usr/bin/env python3
"""Writes seeds for the style-record fuzz target: font tag texts and archives of the record."""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

texts = [
    b"font,left,0,top,0,width,640,height,480,size,24,color,0xFFFFFF,face,a.ttf,rubyface,b.ttf,"
    b"layermode,normal,align,left,style,",
    b"font,xscale,150,yscale,50,style,bold\\,italic\\,outline_shadow,align,equalize,layermode,screen",
    b"font,size,300,rubysize,-1,color,ff0000,shadowcolor,123456789abc,visible,0,hung,2",
]
for i, text in enumerate(texts):
    with open(os.path.join(out, "text%d" % i), "wb") as f:
        f.write(text)


def archive(fields):
    """The archive layout: entry count, (tag, offset) sorted by tag, then the values in write order."""
    table_size = 4 + 8 * len(fields)
    data = b""
    offsets = {}
    for tag, value in fields:
        offsets[tag] = table_size + len(data)
        data += value
    head = struct.pack("<I", len(offsets))
    for tag in sorted(offsets):
        head += struct.pack("<II", tag, offsets[tag])
    return head + data


word = lambda v: struct.pack("<I", v & 0xFFFFFFFF)
text = lambda s: struct.pack("<I", len(s)) + s
seeds = {
    "archive0": [(5, word(800)), (1, text(b"f.ttf")), (2, text(b"r.ttf")), (20, b"\x20"), (29, word(0x48))],
    "archive1": [(33, word(-3)), (34, word(7)), (14, word(3)), (28, word(9)), (9, b"\x00")],
}
for name, fields in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(archive(fields))
