#!/usr/bin/env python3
"""Writes seed expressions for the evaluator fuzz target into the folder given as argument.
The first byte of each seed picks the character set (0 Shift_JIS, 2 UTF-8)."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

expressions = [
    b"$a+1", b"a*2==10", b"1 + 2 * 3", b"(1 + 2) * 3", b"10 - 4 - 3", b"-7 / 2", b"-7 % 3", b"2 * -3",
    b"min / -1", b"min % -1", b"1 / 0", b"'1' + '2'", b"'a' + 1", b"'0x10' + 1", b"'1' == 1",
    b"'01' == 1", b"'abc' && 1 || 0", b"3 < 10 && 10 >= 3 && 1 != 2 && 2 <= 2 && 4 > 1",
    b"x(1)y", b"x(t.n)", b"f.flag(t.n + 1)", b"'it\\'s'", b"0xFFFFFFFF", b"s + 0", b"local - 1",
    b"1 + 2) * 3", b"(1 + 2", b"a=1", b"--3", b"-(1)", b"((((((((((1))))))))))",
    "'表'".encode("cp932"),
]
for i, e in enumerate(expressions):
    with open(os.path.join(out, "e%02d" % i), "wb") as f:
        f.write(b"\x00" + e)
with open(os.path.join(out, "utf8"), "wb") as f:
    f.write(b"\x02" + "'あ' + 'い' == 'あい'".encode("utf-8"))
