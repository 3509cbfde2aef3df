#!/usr/bin/env python3
"""Plays a small game that uses httpget, httppost and unison against the python peer, with the real
engine binary headless, and compares what it printed. Arguments: the engine binary, a scratch folder."""
import os
import shutil
import subprocess
import sys

engine, work = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "server"))
game = os.path.join(work, "game")
os.makedirs(game)
peer = subprocess.Popen([sys.executable, os.path.join(here, "http_peer.py"), os.path.join(work, "server")],
                        stdout=subprocess.PIPE, text=True)
try:
    port = int(peer.stdout.readline())
    base = "http://127.0.0.1:%d" % port
    with open(os.path.join(work, "server", "info.reply"), "w") as f:
        f.write("NG,account locked")
    with open(os.path.join(game, "up.txt"), "w") as f:
        f.write("uploaded text")
    with open(os.path.join(game, "system.ini"), "w") as f:
        f.write("[WINDOWS]\nWIDTH=320\nHEIGHT=240\nBOOT=main.iet\nCHARSET=utf-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n")
    script = f"""[httpget url="{base}/length?size=12" varname_code=t.code varname_data=t.data label=got]
[stop]
*got
[debugprint data=$t.code]
[debugprint data=$t.data]
[httppost url="{base}/echo" key0=name value0=taliven key1=doc file1=up.txt varname_code=t.code varname_data=t.echo label=posted]
[stop]
*posted
[debugprint data=$t.code]
[httpget url="https://127.0.0.1:{port}/" varname_code=t.code varname_data=t.data label=secure]
[stop]
*secure
[debugprint data=$t.code]
[unison file=slot.dat server="{base}/unison/x" appname=demo id=me pass=secret]
[debugprint data=$s.result]
[exit]
"""
    with open(os.path.join(game, "main.iet"), "w") as f:
        f.write(script)
    shutil.copy(engine, game)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
    run = subprocess.run([os.path.join(game, os.path.basename(engine))], cwd=game, env=env,
                         capture_output=True, text=True, timeout=60)
    expected = ("main.iet(4): debugprint 200\n"
                "main.iet(5): debugprint 012345678901\n"
                "main.iet(9): debugprint 200\n"
                "main.iet(13): debugprint -1\n"
                "main.iet(14): [unison] account locked\n"
                "main.iet(15): debugprint account locked\n")
    if run.returncode != 0 or run.stdout != expected:
        sys.exit("exit %d\n--- printed\n%s--- expected\n%s--- errors\n%s" % (run.returncode, run.stdout, expected, run.stderr))
    print("net game: 1 passed, 0 failed")
finally:
    peer.terminate()
    peer.wait()
