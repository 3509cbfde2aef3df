#!/usr/bin/env python3
"""Writes persisted Lua values (tables, references, permanents, a closure) into the folder given."""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
MAGIC = b"PLU\x01"
NIL, FALSE, TRUE, NUMBER, STRING, TABLE, FUNCTION, REFERENCE, PERMANENT = range(9)


def num(value):
    return bytes([NUMBER]) + struct.pack("<d", value)


def string(text):
    return bytes([STRING]) + struct.pack("<I", len(text)) + text


def table(entries, metatable=bytes([NIL])):
    return bytes([TABLE]) + b"".join(k + v for k, v in entries) + bytes([NIL]) + metatable


def ref(number):
    return bytes([REFERENCE]) + struct.pack("<I", number)


seeds = {
    "nil": MAGIC + bytes([NIL]),
    "number": MAGIC + num(-1.5),
    "string": MAGIC + string(b"a\x00b"),
    "cycle": MAGIC + table([(string(b"self"), ref(1)), (num(1), bytes([TRUE]))]),
    "shared": MAGIC + table([(num(1), table([])), (num(2), ref(2)), (ref(2), bytes([FALSE]))],
                            table([(string(b"__index"), ref(1))])),
    "permanent": MAGIC + table([(string(b"p"), bytes([PERMANENT]) + string(b"print"))]),
    # A closure over one upvalue holding a number, returning it and the permanent print.
    "closure": bytes.fromhex(
        "504c550106a10000001b4c7561510001040804080006000000000000003d7365656400010000000100000001"
        "01000307000000440000004c0080004800000044000000850000005e0080011e008000010000000406000000"
        "000000007072696e740000000000070000000100000001000000010000000100000001000000010000000100"
        "0000010000000200000000000000610000000000060000000100000002000000000000006e00010300000000"
        "0000000000"
    ),
    "deep": MAGIC + bytes([TABLE]) * 1200,
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
