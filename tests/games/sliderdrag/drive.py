"""Plays the slider game: see main.iet."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

game = xsession.Session(sys.argv[1], sys.argv[2])
game.wait_for("ready")
game.pointer(55, 110, "down")  # on the handle
game.pointer(150, 110)
game.pointer(310, 110)  # past the far end
game.pointer(310, 112, "up")
game.wait_for("volume 100")
game.pointer(200, 105, "down")
game.pointer(155, 105)  # 155 - 5 is 100 pixels along the 190-pixel track: 52
game.pointer(155, 105, "up")
game.finish()
