"""Plays the dialog's entry field with ibus and anthy (see main.iet), with the software renderer
and then with the device renderer: the candidate list beside the caret must be drawn the same by
both, and as pinned."""
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ibussession  # noqa: E402
import xsession  # noqa: E402

ibussession.on_private_bus()

HIGHLIGHT = (0x33, 0x99, 0xFF)
PINNED = "848be8355ca1ffb683060ade5fc57391b1e47723a7661e526248c6138ac5b716"


def chosen_row(rows):
    """The box around the highlighted candidate: (left, top, right, bottom)."""
    found = [(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel == HIGHLIGHT]
    if not found:
        raise SystemExit("no candidate is highlighted")
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def play(arguments, environment):
    method, game, trace = ibussession.compose_kanji(sys.argv[1], sys.argv[2], arguments, environment)
    first = chosen_row(game.shot()[2])
    game.key("Down")
    trace("chosen 2:")
    second = chosen_row(game.shot()[2])
    if second[1] <= first[1] or second[0] != first[0]:
        raise SystemExit("the highlight did not move down the list: %r then %r" % (first, second))
    game.key("Up", "Up")
    line = trace("chosen 0:")
    chosen = line.split(":")[-1].split()[0]
    rows = game.shot()[2]
    left, top, right, bottom = chosen_row(rows)
    # The list: its ten rows, the first highlighted, in their one-pixel border.
    height = bottom - top
    listed = ibussession.region(rows, left - 1, top - 1, right + 1, top + 10 * height + 1)
    game.key("Return")
    trace("ime: commit " + chosen)
    trace("ime: candidates closed")
    if any(HIGHLIGHT in row for row in game.shot()[2]):
        raise SystemExit("the candidate list stayed after the commit")
    game.key("Return")  # OK (the box's guard is long past)
    game.wait_for("text ")
    game.finish(echo=False)
    return game, listed


software, device = xsession.on_both_renderers(play)
if device != software:
    raise SystemExit("the device renderer drew the candidate list otherwise")
digest = hashlib.sha256(software).hexdigest()
if digest != PINNED:
    raise SystemExit("the candidate list looks otherwise than pinned: %s" % digest)
