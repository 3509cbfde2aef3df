#!/usr/bin/env python3
"""Writes INI texts covering the dialect into the folder given as the argument."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
seeds = {
    "system.ini": b"[WINDOWS]\r\nWIDTH = 1280\r\nHEIGHT=720\r\nBOOT=first\r\nCHARSET=utf-8\r\n",
    "comments.ini": b"; comment\n\nA=1 ; note\n[S]\nQ=\"quoted\"\nP=C:\\dir\n",
    "escapes.ini": b"[A\\]B]\nK\\=EY=5\n\\X=1\n[ W ]\nk=v\nLAST",
    "sjis.ini": b"[\x83\x5d]\n\x95\x5c=\x95\x5c\n\x81\x40=\x81\x40 \x81\x40\n",
    "utf8.ini": "[S]\nあ=あ \nN=あ\n".encode("utf-8"),
    "numbers.ini": b"BIG=99999999999999999999\nMIN=-2147483648\nPX= 12px\nE=\n",
    "cut.ini": b"[S\\",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
