"""Plays the text field game: see main.iet."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

game = xsession.Session(sys.argv[1], sys.argv[2])
game.wait_for("ready")
game.type("前x")
game.key("BackSpace")
game.type("!")
time.sleep(1.0)  # the field decides only after its first second
game.key("Return")
game.wait_for("again")
time.sleep(1.2)
game.key("Return")  # nothing typed: the default is the answer
game.finish()
