#!/usr/bin/env python3
"""Writes the sounds the game plays into the folder it is played in (argument 1): a 0.2 s effect
and a 0.8 s piece of music, 16-bit mono at 22050 Hz."""
import math
import os
import struct
import sys
import wave

RATE = 22050


def write_tone(path, hertz, seconds):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = int(seconds * RATE)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * hertz * i / RATE)))
                                 for i in range(frames)))


folder = sys.argv[1]
write_tone(os.path.join(folder, "ding.wav"), 880, 0.2)
write_tone(os.path.join(folder, "tune.wav"), 440, 0.8)
