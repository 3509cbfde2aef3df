"""Pictures for the slider game (nothing to check afterwards)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

if sys.argv[1] == "make":
    pngpixels.write(os.path.join(sys.argv[2], "track.png"), 200, 20, lambda x, y: (60, 60, 60))
    pngpixels.write(os.path.join(sys.argv[2], "knob.png"), 10, 20, lambda x, y: (220, 220, 220))
