"""Plays the dialog game (see main.iet) twice: with the software renderer, then with the device
renderer forced onto the software rasteriser. Both must show the boxes; the message box, which has
no caret, must look the same to the byte in both windows."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

BUTTON_FACE = (0xF0, 0xF0, 0xF0)
CAPTION = (0x3C, 0x6E, 0xA5)
SCENE = (0x20, 0x40, 0x60)
# A little more than the box's guard of 500 ms.
GUARD_SECONDS = 0.6


def play(arguments, environment):
    """One play; answers the session and a screenshot of the message box."""
    game = xsession.Session(sys.argv[1], sys.argv[2], arguments=arguments, environment=environment)
    game.wait_for("ready")
    opened = time.monotonic()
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
    deadline = time.monotonic() + xsession.HANG_SECONDS
    while len(shots) < 2 and time.monotonic() < deadline:
        time.sleep(0.2)
        shots.add(bytes(v for row in game.shot()[2] for pixel in row for v in pixel))
    if len(shots) < 2:
        raise SystemExit("the window did not change while the box was open")
    game.type("ab日本語")
    # Enter closes the box only once its guard against the Enter that opened it is over (the
    # guard itself is the unit tests' to time).
    time.sleep(max(0.0, opened + GUARD_SECONDS - time.monotonic()))
    game.key("Return")
    game.wait_for("button 1")
    message_box = game.shot()
    game.key("Escape")
    game.finish(echo=False)
    return game, message_box


software_box, device_box = xsession.on_both_renderers(play)
if device_box[:2] != software_box[:2]:
    raise SystemExit("the windows differ in size: %r and %r" % (device_box[:2], software_box[:2]))
if device_box != software_box:
    rows = software_box[2]
    where = next((x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if device_box[2][y][x] != pixel)
    raise SystemExit("the message box differs on the device at %r: %r, software %r" % (
        where, device_box[2][where[1]][where[0]], rows[where[1]][where[0]]))
