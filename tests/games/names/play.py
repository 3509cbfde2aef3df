#!/usr/bin/env python3
"""One small game played from a folder of a given name, in a given charset (the Shift_JIS game is
made here from the UTF-8 one). It starts, saves and loads under Japanese names, copies a file, asks
about files, takes a screenshot, and lists its message tags and runs one again; what it prints and
the names it leaves on disk are checked. A decoy game in the folder above must never run.

Arguments: the engine binary, a scratch folder, the folder's key (FOLDERS), "sjis" or "utf8"."""
import os
import shutil
import subprocess
import sys
import time
import zlib

FOLDERS = {
    "ascii": "game",
    "japanese": "日本語",
    "korean": "한국어",
    # The last byte of "한" reads as a Shift_JIS lead byte, which took the separator after it.
    "han": "한",
    "chinese": "中文",
    # The same holds for the last byte of "🥟".
    "emoji": "🥟",
}

DATA = "コピーされる中身\n"

# The script, with what each debugprint line prints ({datapath} is the folder as the game shows it).
SCRIPT = [
    ('[debugprint data="$\'datapath \' + s.datapath"]', "datapath {datapath}"),
    ('[debugprint data="$\'savepath \' + s.savepath"]', "savepath {datapath}\\セーブ"),
    ("[var name=score data=1]", None),
    # "ソ" and "表" end in the byte 0x5C in Shift_JIS.
    ("[save file=ソフト/表1.sav]", None),
    ("[var name=t.loaded system=file_exist file=読んだ.txt]", None),
    ('[if estimate="$t.loaded == 0"]', None),
    ("[file command=copy src=データ.txt dst=読んだ.txt]", None),
    ("[var name=score data=99]", None),
    ("[load file=ソフト/表1.sav]", None),
    ('[debugprint data="the load failed"]', None),
    ("[exit]", None),
    ("[/if]", None),
    ('[debugprint data="$\'loaded, score \' + score"]', "loaded, score 1"),
    ("[var name=t.saved system=file_exist file=ソフト/表1.sav save=1]", None),
    ("[var name=t.crc system=file_crc file=読んだ.txt]", None),
    ('[var name=t.when system=file_update_time file=日付.txt format="yyyy年M月d日 hh時mm分ss秒" noexist=none]', None),
    ('[debugprint data="$\'saved \' + t.saved + \', crc \' + t.crc + \', dated \' + t.when"]',
     "saved 1, crc %x, dated 2011年3月5日 09時07分02秒" % zlib.crc32(DATA.encode())),
    ("[takess]", None),
    ("[savess file=画面]", None),
    ("[var name=t.shot system=file_exist file=画面.png save=1]", None),
    ('[debugprint data="$\'screenshot \' + t.shot"]', "screenshot 1"),
    # "あ" ends in 0x82 in UTF-8, a Shift_JIS lead byte, just before the escaped comma.
    ('[print data="あ,い"]', None),
    ("[var name=t.m system=get_message_tags allfont=1]", None),
    ('[debugprint data="$t.m.0"]',
     "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
     "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
     "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
     "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face,ＭＳ ゴシック,rubyface,ＭＳ ゴシック,"
     "anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,"),
    ('[tag data="$t.m.1"]', None),
    ("[var name=t.n system=get_message_tags]", None),
    ('[debugprint data="$\'tags \' + t.n.size + \': \' + t.n.1"]', "tags 2: print,data,あ\\,い"),
    ("[exit]", None),
]

# What the game folder holds afterwards (system.dat only when a system variable changed).
LEFT = {"system.ini", "main.iet", "データ.txt", "読んだ.txt", "セーブ", "セーブ/日付.txt", "セーブ/ソフト",
        "セーブ/ソフト/表1.sav", "セーブ/画面.png", "セーブ/saveg.dat"}
MAY_BE_LEFT = {"セーブ/system.dat"}


def shown(path, charset):
    """The engine's form of a path as the game can show it: "?" for what Shift_JIS cannot hold."""
    text = path.replace("/", "\\")
    if charset == "utf8":
        return text
    out = ""
    for c in text:
        try:
            out += c if c.encode("cp932").decode("cp932") == c else "?"
        except UnicodeEncodeError:
            out += "?"
    return out


def main():
    engine, work, key, charset = sys.argv[1:5]
    encoding = "cp932" if charset == "sjis" else "utf-8"
    shutil.rmtree(work, ignore_errors=True)
    parent = os.path.join(work, "parent")
    game = os.path.join(parent, FOLDERS[key])
    os.makedirs(os.path.join(game, "セーブ"))

    ini = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nBOOT=main.iet\nCHARSET=%s\nSAVEPATH=セーブ\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n" % (
        "Shift_JIS" if charset == "sjis" else "utf-8")
    with open(os.path.join(game, "system.ini"), "wb") as f:
        f.write(ini.encode(encoding))
    with open(os.path.join(game, "main.iet"), "wb") as f:
        f.write("".join(line + "\n" for line, _ in SCRIPT).encode(encoding))
    with open(os.path.join(game, "データ.txt"), "wb") as f:
        f.write(DATA.encode())
    dated = os.path.join(game, "セーブ", "日付.txt")
    open(dated, "wb").close()
    when = time.mktime((2011, 3, 5, 9, 7, 2, 0, 0, -1))
    os.utime(dated, (when, when))
    # A game that starts in the folder above instead shows itself.
    with open(os.path.join(parent, "system.ini"), "w") as f:
        f.write("[WINDOWS]\nBOOT=main.iet\nCHARSET=utf-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n")
    with open(os.path.join(parent, "main.iet"), "w") as f:
        f.write('[debugprint data="the game of the folder above ran"]\n[exit]\n')
    shutil.copy(engine, game)

    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
    run = subprocess.run([os.path.join(game, os.path.basename(engine))], cwd=game, env=env, capture_output=True,
                         timeout=50)
    printed = run.stdout.decode("utf-8", "backslashreplace")
    datapath = shown(game, charset)
    expected = "".join("main.iet(%d): debugprint %s\n" % (number, text.format(datapath=datapath))
                       for number, (_, text) in enumerate(SCRIPT, 1) if text is not None)
    failures = []
    if run.returncode != 0 or printed != expected:
        failures.append("exit %d\n--- printed\n%s--- expected\n%s--- errors\n%s" % (
            run.returncode, printed, expected, run.stderr.decode("utf-8", "backslashreplace")))

    # Every name on disk is UTF-8, as a file manager shows it, and no other name was made.
    left = set()
    root = os.fsencode(game)
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            relative = os.path.relpath(os.path.join(folder, name), root)
            try:
                left.add(relative.decode("utf-8", "strict"))
            except UnicodeDecodeError:
                left.add(relative.decode("utf-8", "backslashreplace"))
    left.discard(os.path.basename(engine))
    if not LEFT <= left or left - LEFT - MAY_BE_LEFT:
        failures.append("names on disk: missing %s, unexpected %s" % (sorted(LEFT - left), sorted(left - LEFT - MAY_BE_LEFT)))
    with open(os.path.join(game, "セーブ", "画面.png"), "rb") if os.path.exists(
            os.path.join(game, "セーブ", "画面.png")) else open(os.devnull, "rb") as shot:
        if shot.read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append("the screenshot is no PNG file")
    if failures:
        sys.exit("%s in %s:\n%s" % (key, charset, "\n".join(failures)))


if __name__ == "__main__":
    main()
