"""Plays the text field game (see main.iet) with the software renderer, then with the device
renderer; in both the field shows in the window as soon as it opens."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

FIELD = (0xFF, 0xFF, 0xFF)


def play(arguments, environment):
    game = xsession.Session(sys.argv[1], sys.argv[2], arguments=arguments, environment=environment)
    game.wait_for("ready")
    # The field (40, 100, 240 x 24) is white beyond its text, over the black scene.
    _, _, rows = game.shot()
    if rows[112][250] != FIELD or rows[90][250] != (0, 0, 0):
        raise SystemExit("no field in the window: %r inside, %r above" % (rows[112][250], rows[90][250]))
    game.type("前x")
    game.key("BackSpace")
    game.type("!")
    time.sleep(1.0)  # the field decides only after its first second
    game.key("Return")
    game.wait_for("again")
    time.sleep(1.2)
    game.key("Return")  # nothing typed: the default is the answer
    game.finish(echo=False)
    return game, None


xsession.on_both_renderers(play)
