#!/usr/bin/env python3
"""Writes seeds for fuzz/babel.cpp into the folder given as the argument."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
text = "吾輩は猫である。名前はまだ無い。ｱｲｳｴｵ ASCII ①Ⅰ～\n"
seeds = {
    "sjis": text.encode("cp932"),
    "euc": text.encode("euc_jp", errors="replace") + b"\x8f\xb0\xa1\x8e\xb1",
    "jis": b"a\x1b$B$\"$$\x1b(I1\x1b$(D0!\x1b(J\\\x1b$@$\"\x1b(B\n\x1b$A\x1b$",
    "utf8": text.encode("utf-8") + "😀".encode("utf-8") + b"\xfc\x84\x80\x80\x80\x80\xf8\x88\x80\x80\x80",
    "utf8-invalid": b"\x80\xc0\xaf\xe3\x81a\xed\xa0\x80\xf4\x90\x80\x80\xfe\xff\xe3",
    "utf16": "あ😀\ufeff\ue000".encode("utf-16-le") + b"\x00\xd8a\x00\x00\xdc",
    "sjis-invalid": b"\x82\x20\x85\x40\x80\xa0\xfd\x82",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
