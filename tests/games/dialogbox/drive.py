"""Plays the dialog game: see main.iet."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

BUTTON_FACE = (0xF0, 0xF0, 0xF0)
CAPTION = (0x3C, 0x6E, 0xA5)
SCENE = (0x20, 0x40, 0x60)

game = xsession.Session(sys.argv[1], sys.argv[2])
game.wait_for("ready")
game.key("Return")  # within the guard: the box stays
width, height, first = game.shot()
# The box lies in the middle of the game window, over the scene that goes on being drawn.
centre = first[height // 2][width // 2 - 100]
if first[5][5] != SCENE:
    raise SystemExit("the scene around the box is %r" % (first[5][5],))
if not any(row[width // 2] == CAPTION for row in first):
    raise SystemExit("no caption above the middle of the window")
if centre != BUTTON_FACE and first[height // 2 + 20][width // 2 - 100] != BUTTON_FACE:
    raise SystemExit("no box face in the middle of the window: %r" % (centre,))
# The caret blinks: the window keeps being presented while the box is open.
shots = {bytes(v for row in first for pixel in row for v in pixel)}
for _ in range(6):
    time.sleep(0.2)
    shots.add(bytes(v for row in game.shot()[2] for pixel in row for v in pixel))
if len(shots) < 2:
    raise SystemExit("the window did not change while the box was open")
game.type("ab日本語")
time.sleep(0.3)
game.key("Return")
game.wait_for("button 1")
game.key("Escape")
game.finish()
