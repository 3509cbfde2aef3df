#!/usr/bin/env python3
"""Writes small pf0..pf3 packs, plain and appended to an "MZ" executable, in the exact layouts
the pack reader reads, into the folder given as the argument."""
import os
import struct
import sys

# The built-in key of "pf3" indexes (CPackFile::DefaultIndexKey).
KEY = bytes([0x6B, 0x2E, 0xD1, 0x94, 0x3F, 0xA8, 0x57, 0x0C, 0xE2, 0x79,
             0x1B, 0xC6, 0x8D, 0x40, 0xF3, 0x25, 0x9A, 0x64, 0xBE, 0x13])


def u32(v):
    return struct.pack("<I", v)


def string(s):
    return u32(len(s)) + s


def pf0(entries):
    head_size = 7 + 268 * len(entries)
    records, data, at = b"", b"", head_size
    for name, body in entries:
        records += name[:260].ljust(260, b"\0") + u32(at) + u32(len(body))
        data += body
        at += len(body)
    return b"pf0" + u32(len(entries)) + records + data


def archive_index(version, entries, offsets):
    index = u32(0) + u32(len(entries))
    for (name, body), offset in zip(entries, offsets):
        index += string(name)
        if version == 1:
            index += u32(offset) + u32(len(body))
        else:
            nested = u32(0) + string(b"stored") + u32(offset) + u32(len(body))
            index += u32(len(nested)) + nested
    return index


def archive(version, entries, base=0):
    size = len(archive_index(version, entries, [0] * len(entries)))
    at, offsets = base + 7 + size, []
    for _, body in entries:
        offsets.append(at)
        at += len(body)
    index = archive_index(version, entries, offsets)
    if version == 3:
        index = bytes(b ^ KEY[i % len(KEY)] for i, b in enumerate(index))
    return b"pf%d" % version + u32(len(index)) + index + b"".join(body for _, body in entries)


def executable(prefix, pack, via_offset_28):
    exe = bytearray(b"x" * prefix)
    exe[0:2] = b"MZ"
    exe[28:32] = u32(prefix if via_offset_28 else 0)
    exe += pack
    if not via_offset_28:
        exe += u32(prefix)
    return bytes(exe)


ENTRIES = [(b"bg\\title.png", b"title bytes"), (b"se\\click.wav", b"click"), (b"empty", b""),
           (b"\x95\x5c.txt", b"sjis name")]

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
seeds = {
    "pf0.pfs": pf0(ENTRIES),
    "pf1.pfs": archive(1, ENTRIES),
    "pf2.pfs": archive(2, ENTRIES),
    "pf3.pfs": archive(3, ENTRIES),
    "pf0-appended.exe": executable(64, pf0(ENTRIES), False),
    "pf2-appended.exe": executable(64, archive(2, ENTRIES, 64), True),
    "pf3-appended.exe": executable(64, archive(3, ENTRIES, 64), False),
    "pf1-duplicates.pfs": archive(1, [(b"d", b"1"), (b"d", b"2")]),
    "pf0-cut.pfs": pf0(ENTRIES)[:300],
    "pf2-cut.pfs": archive(2, ENTRIES)[:40],
    "bad-signature.pfs": b"pf4" + u32(0),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
