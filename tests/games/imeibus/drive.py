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
    method = ibussession.InputMethod()
    game = xsession.Session(sys.argv[1], sys.argv[2], arguments=arguments, environment=environment,
                            desktop=method.start)
    game.wait_for("ready")
    trace = lambda text, after=0: ibussession.wait_for_trace(game, text, after=after)
    _, at = trace("ime: through IBus")
    # Direct input at first: the on/off key turns conversion on.
    game.key("ctrl+j")
    _, at = trace("ime: open status 1", at)
    for letter in "kanji":
        game.key(letter)
    _, at = trace("ime: composition かんじ", at)
    game.key("space", "space")
    line, at = trace("ime: candidates", at)
    if "chosen 1:" not in line or len(line.split(":")[-1].split()) < 2:
        raise SystemExit("the second Space showed no list of candidates: " + line)
    before = ibussession.region(game.shot()[2], *LIST)
    game.key("Down")
    _, at = trace("chosen 2:", at)
    if ibussession.region(game.shot()[2], *LIST) == before:
        raise SystemExit("the cursor moved but the list looks the same")
    # Back to the first, which is committed: anthy learns in the user's real home (not $HOME), and
    # the first staying first keeps the order of the next play's list.
    game.key("Up", "Up")
    line, at = trace("chosen 0:", at)
    chosen = line.split(":")[-1].split()[0]
    listed = ibussession.region(game.shot()[2], *LIST)
    game.key("Return")
    _, at = trace("ime: commit " + chosen, at)
    # Off again: the next letters are direct text; Enter then ends the input.
    game.key("ctrl+j")
    _, at = trace("ime: open status 0", at)
    game.key("a", "b")
    _, at = trace("ime: commit b", at)
    game.key("ctrl+j")
    _, at = trace("ime: open status 1", at)
    game.key("Return")
    game.wait_for("first ")
    # The second input starts in direct input: "ka" stays two letters.
    _, at = trace("ime: open status 0", at)
    game.key("k", "a", "Return")
    game.wait_for("second ")
    # The third: composing when the daemon dies; what was typed stays, and typing goes on.
    game.key("ctrl+j")
    _, at = trace("ime: open status 1", at)
    game.key("k", "a")
    _, at = trace("ime: composition か", at)
    method.kill()
    game.key("b")
    _, at = trace("ime: the input method's bus is gone", at)
    _, at = trace("ime: through SDL text input", at)
    game.key("c", "Return")
    game.finish(echo=False)
    return game, (chosen, listed)


software, device = xsession.on_both_renderers(play)
if device[1] != software[1]:
    raise SystemExit("the device renderer drew the candidate list otherwise")
digest = hashlib.sha256(software[1]).hexdigest()
if digest != PINNED:
    raise SystemExit("the candidate list looks otherwise than pinned: %s" % digest)
