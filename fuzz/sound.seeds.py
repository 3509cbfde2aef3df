#!/usr/bin/env python3
"""Seeds for the sound fuzz target: flag byte, two split bytes, then the "_a" and "_b" images.

The wave seeds are written here; the Ogg seeds are encoded with oggenc when it is installed."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

out = sys.argv[1]


def chunk(cid, content):
    return cid + struct.pack("<I", len(content)) + content


def wave(channels, rate, bits, data, extra=b""):
    align = channels * (bits // 8)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    body = b"WAVE" + extra + chunk(b"fmt ", fmt) + chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def tone(frames, rate=8000):
    return b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(frames))


def seed(flags, first, second=b""):
    return bytes([flags]) + struct.pack("<H", len(first)) + first + second


seeds = {
    "wave16": seed(0x10, wave(1, 8000, 16, tone(300))),
    "wave8-list": seed(0x20, wave(2, 11025, 8, bytes(range(256)), chunk(b"LIST", b"INFOabc"))),
    "wave-continued": seed(0x31, wave(1, 8000, 16, tone(100)), wave(1, 8000, 16, tone(50))),
    "wave-bad-b": seed(0x41, wave(1, 8000, 16, tone(100)), b"RIFF\x00\x00"),
    "wave-long-data": seed(0x06, wave(1, 8000, 8, b"\x80" * 40)[:-20]),
}

encoder = shutil.which("oggenc")
if encoder:
    with tempfile.TemporaryDirectory() as work:
        def ogg(frames, name):
            src = os.path.join(work, name + ".wav")
            dst = os.path.join(work, name + ".ogg")
            with open(src, "wb") as f:
                f.write(wave(1, 8000, 16, tone(frames)))
            subprocess.run([encoder, "-Q", "-o", dst, src], check=True)
            with open(dst, "rb") as f:
                return f.read()
        a = ogg(2000, "a")
        b = ogg(800, "b")
        seeds["ogg"] = seed(0x08, a)
        seeds["ogg-continued"] = seed(0x09, a, b)
        seeds["ogg-cut"] = seed(0x0A, a[: len(a) // 2])

for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
