"""Plays the engine-drawn input with ibus and anthy (see main.iet), with the software renderer and
then with the device renderer: the candidate list they draw must be the same to the byte, and the
pinned picture."""
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ibussession  # noqa: E402
import xsession  # noqa: E402

ibussession.on_private_bus()

# The message layer's second line, where the candidates go (anthy's first page for かんじ).
LIST = (0, 24, 640, 56)
PINNED = "52a38dd5823d880b81c5d7af68147bb9c3278b2effdac8d0d0f76f675945e49d"


def play(arguments, environment):
    # Direct input at first: the on/off key turns conversion on.
    method, game, trace = ibussession.compose_kanji(sys.argv[1], sys.argv[2], arguments, environment)
    before = ibussession.region(game.shot()[2], *LIST)
    game.key("Down")
    trace("chosen 2:")
    if ibussession.region(game.shot()[2], *LIST) == before:
        raise SystemExit("the cursor moved but the list looks the same")
    # Back to the first, which is committed: anthy learns in the user's real home (not $HOME), and
    # the first staying first keeps the order of the next play's list.
    game.key("Up", "Up")
    line = trace("chosen 0:")
    chosen = line.split(":")[-1].split()[0]
    listed = ibussession.region(game.shot()[2], *LIST)
    game.key("Return")
    trace("ime: commit " + chosen)
    # Off again: the next letters are direct text; Enter then ends the input.
    game.key("ctrl+j")
    trace("ime: open status 0")
    game.key("a", "b")
    trace("ime: commit b")
    game.key("ctrl+j")
    trace("ime: open status 1")
    game.key("Return")
    game.wait_for("first ")
    # The second input starts in direct input: "ka" stays two letters.
    trace("ime: open status 0")
    game.key("k", "a", "Return")
    game.wait_for("second ")
    # The third: composing when the daemon dies; what was typed stays, and typing goes on.
    game.key("ctrl+j")
    trace("ime: open status 1")
    game.key("k", "a")
    trace("ime: composition か")
    method.kill()
    game.key("b")
    trace("ime: the input method's bus is gone")
    trace("ime: through SDL text input")
    game.key("c", "Return")
    game.finish(echo=False)
    return game, (chosen, listed)


software, device = xsession.on_both_renderers(play)
if device[1] != software[1]:
    raise SystemExit("the device renderer drew the candidate list otherwise")
digest = hashlib.sha256(software[1]).hexdigest()
if digest != PINNED:
    raise SystemExit("the candidate list looks otherwise than pinned: %s" % digest)
