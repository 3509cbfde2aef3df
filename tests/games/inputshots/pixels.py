"""Pictures for the input shots game, and the checks that its screenshots show the slider's handle
where the variable puts it and the input's text only in the second shot."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

SCENE, TRACK, KNOB = (0x20, 0x40, 0x60), (60, 60, 60), (220, 220, 220)
# The track is 200 wide at (50, 100), the handle 10 wide: 30 of 0-100 puts it 30 * 190 // 100 along.
KNOB_LEFT = 50 + 30 * 190 // 100


def make(folder):
    pngpixels.write(os.path.join(folder, "track.png"), 200, 20, lambda x, y: TRACK)
    pngpixels.write(os.path.join(folder, "knob.png"), 10, 20, lambda x, y: KNOB)


def slider(x, y):
    if not (50 <= x < 250 and 100 <= y < 120):
        return None
    return KNOB if KNOB_LEFT <= x < KNOB_LEFT + 10 else TRACK


# The screenshot scaler's fixed-point weights may lose up to this much of a channel.
SCALER_TOLERANCE = 2


def near(got, want):
    return all(abs(g - w) <= SCALER_TOLERANCE for g, w in zip(got, want))


def check(folder, name, text):
    width, height, rows = pngpixels.read(os.path.join(folder, "save", name))
    if (width, height) != (320, 240):
        raise SystemExit("%s: size %dx%d" % (name, width, height))
    written = 0
    for y in range(height):
        for x in range(width):
            got = rows[y][x][:3]
            want = slider(x, y)
            if want is not None and not near(got, want):
                raise SystemExit("%s (%d, %d): %s, the slider has %s" % (name, x, y, got, want))
            if want is None and not near(got, SCENE):
                written += 1
    if (written > 0) != text:
        raise SystemExit("%s: %d pixels beside the slider are not the scene" % (name, written))


def check_all(folder):
    check(folder, "slider.png", False)
    check(folder, "input.png", True)


if __name__ == "__main__":
    {"make": make, "check": check_all}[sys.argv[1]](sys.argv[2])
