#!/usr/bin/env python3
"""Writes seed scenarios for the parser fuzz target into the folder given as argument.
The first byte of each seed picks the character set (0 Shift_JIS, 2 UTF-8)."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

seeds = {
    "text": b"\x00" + "\\こんにちは@世界\n".encode("cp932"),
    "tags": b"\x02[font size=24 bold=1][tag a=\"x y\" b c=d=e]\n[l][r]\n",
    "if": b"\x02[if estimate=$a]\n\\A\n[elseif estimate=$b]\n\\B\n[else]\n\\C\n[/if]\n",
    "loop": b"\x02[loop estimate=$t.i<3]\n[x][if][/if]\n[/loop]\n[loop][if][else]\n",
    "errors": b"\x02[/if][else][elseif][/loop][if][else][else][/if][&bad]\n",
    "labels": b"\x02*start\n[a]\n*start,x\n*mid a, b\n",
    "linetags": b"\x02chara hero,smile\r\nGood morning, all\nl\n&linetag allow=0\n",
    "directives": (b"\x02[&linetag allow=1 prefix=#]\n#chara a,b\n[&linetag allow=0]\n"
                   b"[&scpsupport mode=add char=. command=l][&scpsupport mode=addsp command=@]\n\\a.\n"
                   b"[&autoinsert target=linehead command=\"[h]\\\\x\"][&autoinsert target=blankline command=[b]]\n\n"
                   b"[&autoinsert target=lineend command=\"[&scpsupport mode=init]\"]\\z\n"),
    "lua": b"\x02[lua]\nlocal x = 1 -- [a]\n[/lua]\n[lua]unterminated",
    "comments": b"\x02; c\n// c\n/* a\nb */ [x] /* open",
    "escapes": b"\x00\\[\\@\\\n \\ x\t\r\n" + "表\\]".encode("cp932") + b"[t a=\x95\x5c]",
    "utf8": "\x02[t a=あ]。\n\\日本語。\n".encode("utf-8"),
    "lead": b"\x00\x81",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
