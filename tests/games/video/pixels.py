"""Movies for the video game, made with ffmpeg, and the check of its screenshot."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngpixels  # noqa: E402

# The colour of the scene's layer (RGB).
SCENE = (0, 255, 0)


def ffmpeg(folder, name, seconds, size):
    lavfi = ["-f", "lavfi", "-i", "color=c=0x3366CC:s=%s:r=30:d=%g" % (size, seconds),
             "-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=%g" % seconds]
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + lavfi +
                   ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", os.path.join(folder, name)], check=True)


def make(folder):
    ffmpeg(folder, "tone.mp4", 1, "320x180")
    ffmpeg(folder, "long.mp4", 5, "160x90")
    with open(os.path.join(folder, "bogus.mp4"), "w") as text:
        text.write("This is a text file, not a movie.\n")


def check_all(folder):
    """The scene after the movie: the box, and black where the movie's pictures were."""
    width, height, rows = pngpixels.read(os.path.join(folder, "save", "scene.png"))
    for x, y in [(10, 10), (50, 50), (99, 99), (100, 100), (160, 120), (300, 40), (10, 200), (319, 239)]:
        want = SCENE if x < 100 and y < 100 else (0, 0, 0)
        if tuple(rows[y][x][:3]) != want:
            raise SystemExit("scene.png (%d, %d): %s, expected %s" % (x, y, rows[y][x][:3], want))


if __name__ == "__main__":
    {"make": make, "check": check_all}[sys.argv[1]](sys.argv[2])
