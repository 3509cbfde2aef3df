"""Plays the engine-drawn input with a stale IBus address (see main.iet): SDL's text input takes
over when the input opens, not after the driver's time limit for an answer."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ibussession  # noqa: E402
import xsession  # noqa: E402

gone = os.path.join(tempfile.mkdtemp(prefix="taliven-nobus-"), "socket")
game = xsession.Session(sys.argv[1], sys.argv[2],
                        environment={"IBUS_ADDRESS": "unix:path=" + gone, "TALIVEN_IME_DEBUG": "1"})
game.wait_for("ready")
ibussession.wait_for_trace(game, "ime: through SDL text input")
game.type("ab")
game.key("Return")
game.finish()
if any(b"bus is gone" in line for line in game.errors):
    raise SystemExit("the input waited for a bus: %s" % b"".join(game.errors).decode())
os.rmdir(os.path.dirname(gone))
