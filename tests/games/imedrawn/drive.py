"""Plays the engine-drawn input game: see main.iet."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

game = xsession.Session(sys.argv[1], sys.argv[2])
game.wait_for("ready")
game.key("BackSpace")
game.type("ab")
game.type("日い")
game.key("Left")  # no caret here: the key changes nothing
game.key("BackSpace", "BackSpace")
game.type("い")
game.key("Return")
game.finish()
