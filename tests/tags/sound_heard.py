#!/usr/bin/env python3
"""Plays a sound game of tests/games through SDL's disk audio driver and checks what was heard.

The games' sounds are written here (a 440 Hz music track and an 880 Hz beep), and a game's
pixels.py makes its other files; the engine runs headless in a temporary copy of the game, its log
must equal expected.txt, and the recorded output must hold what the game plays:
  sound      the music at half gain, the beep over it at full gain, then the music's one-second
             sine-in fade into silence;
  soundload  the music, half a second of silence after it is stopped, then the music again once
             the game saved while it played is loaded;
  video      the 441 Hz tone of a one-second movie for about a second, and at most a blip of the
             long movie that command skip ends in its first frame.
The lengths that the engine times by the clock (its waits and fades) are heard through the disk
driver, whose thread a busy machine starves and delays: they are only checked against what no such
delay explains (a wait that did not wait, a fade that jumped or never ended, a sound cut or played
on). How long they are on a quiet machine is bench/ProcessLatencyBench's figure.
"""
import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

RATE = 44100
WINDOW = 2205  # 50 ms: a whole number of cycles of both tones, so they do not leak into each other
MUSIC_HZ, BEEP_HZ = 440.0, 880.0
FILE_LEVEL = 16000


def write_tone(path, hertz, seconds, level):
    frames = int(seconds * RATE)
    samples = array.array("h", (int(level * math.sin(2 * math.pi * hertz * i / RATE)) for i in range(frames)))
    if sys.byteorder != "little":
        samples.byteswap()
    data = samples.tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks)


def amplitude(samples, start, hertz, window=WINDOW):
    """Amplitude of one tone over one window (Goertzel)."""
    k = 2 * math.cos(2 * math.pi * hertz / RATE)
    s1 = s2 = 0.0
    for i in range(start, start + window):
        s1, s2 = samples[i] + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / window


def left_channel(raw_path):
    """The left channel of the recorded 16-bit stereo output."""
    with open(raw_path, "rb") as raw:
        stereo = array.array("h")
        stereo.frombytes(raw.read())
    if sys.byteorder != "little":
        stereo.byteswap()
    return stereo[0::2]


def fit(levels, curve):
    """Best (error, start, duration) of a fade from 1 to 0 shaped by curve(progress), 0.2 to 3 s long."""
    best = (float("inf"), 0.0, 0.0)
    for start in range(0, len(levels) * 10):
        s = start / 10.0
        for duration in range(4, 61):
            d = float(duration)
            error = 0.0
            for i, level in enumerate(levels):
                p = min(max((i + 0.5 - s) / d, 0.0), 1.0)
                error += (level - curve(p)) ** 2
                if error >= best[0]:
                    break
            if error < best[0]:
                best = (error, s, d)
    return best


def tones(raw_path):
    """The music's and the beep's amplitude in every window of the recorded left channel."""
    left = left_channel(raw_path)
    windows = len(left) // WINDOW
    music = [amplitude(left, w * WINDOW, MUSIC_HZ) for w in range(windows)]
    beep = [amplitude(left, w * WINDOW, BEEP_HZ) for w in range(windows)]
    return music, beep


def runs(levels, threshold):
    """(first, last) window of every run above the threshold."""
    found = []
    for w, level in enumerate(levels):
        if level > threshold:
            if found and found[-1][1] == w - 1:
                found[-1][1] = w
            else:
                found.append([w, w])
    return found


def check_load(raw_path):
    music, beep = tones(raw_path)
    problems = []
    heard = runs(music, FILE_LEVEL / 2)
    if len(heard) != 2:
        return ["the music is heard in %d stretches, not 2: %s" % (len(heard), heard)]
    (a_first, a_last), (b_first, b_last) = heard
    if (a_last - a_first + 1) * 0.05 < 0.1:
        problems.append("the music plays %.2f s before the save, not about 0.5 s" % ((a_last - a_first + 1) * 0.05))
    gap = music[a_last + 2:b_first - 1]
    if (b_first - a_last - 1) * 0.05 < 0.1 or any(a > FILE_LEVEL * 0.03 for a in gap):
        problems.append("no silence of about 0.5 s between stopping the music and loading")
    if (b_last - b_first + 1) * 0.05 < 0.1:
        problems.append("the loaded music plays only %.2f s" % ((b_last - b_first + 1) * 0.05))
    level = sorted(music[b_first + 1:b_last])[(b_last - b_first - 1) // 2]
    if abs(level - FILE_LEVEL) > FILE_LEVEL * 0.12:
        problems.append("the loaded music is heard at %.0f, not about %d" % (level, FILE_LEVEL))
    if any(a > 300 for a in beep):
        problems.append("a beep is heard")
    return problems


def check_video(raw_path):
    left = left_channel(raw_path)
    window = 2000  # 20 whole cycles of 441 Hz
    levels = [amplitude(left, start, 441.0, window) for start in range(0, len(left) - window, window)]
    seconds = window / RATE
    # ffmpeg's sine source is an eighth of full scale; AAC keeps it within a few per cent.
    heard = runs(levels, 4096 / 2)
    if not heard:
        return ["the movie's tone is never heard"]
    # A refill that came late leaves a short gap in the tone; the stretches either side are one.
    joined = [heard[0]]
    for first, last in heard[1:]:
        if first - joined[-1][1] <= 4:
            joined[-1] = [joined[-1][0], last]
        else:
            joined.append([first, last])
    longest = max(joined, key=lambda r: r[1] - r[0])
    length = (longest[1] - longest[0] + 1) * seconds
    problems = []
    if not 0.85 <= length <= 1.3:
        problems.append("the movie's tone is heard for %.2f s, not about 1 s" % length)
    level = sorted(levels[longest[0] + 1:longest[1]])[(longest[1] - longest[0] - 1) // 2]
    if abs(level - 4096) > 4096 * 0.15:
        problems.append("the movie's tone is heard at %.0f, not about 4096" % level)
    # The skipped movie is 5 s long: what a late frame lets through of it is far less.
    rest = sum(last - first + 1 for first, last in joined if [first, last] != longest) * seconds
    if rest > 2.5:
        problems.append("%.2f s of tone besides the movie's second (a skipped movie played on?)" % rest)
    return problems


def check(raw_path):
    music, beep = tones(raw_path)
    half = FILE_LEVEL / 2
    problems = []

    onset = next((w for w, a in enumerate(music) if a > half / 2), None)
    if onset is None:
        return ["the music is never heard"]
    steady = sorted(music[onset + 2:onset + 10])[4]
    if abs(steady - half) > half * 0.12:
        problems.append("music at gain 500 is heard at %.0f, not about %.0f" % (steady, half))

    loud = [w for w, a in enumerate(beep) if a > FILE_LEVEL / 2]
    if not loud:
        return problems + ["the beep is never heard"]
    first, last = loud[0], loud[-1]
    delay = (first - onset) * 0.05
    if not 0.2 <= delay <= 10:
        problems.append("the beep starts %.2f s after the music, not after the wait of 0.8 s" % delay)
    length = (last - first + 1) * 0.05
    if not 0.3 <= length <= 0.55 or len(loud) != last - first + 1:
        problems.append("the beep lasts %.2f s in %d windows, not one run of about 0.4 s" % (length, len(loud)))
    level = sorted(beep[first + 1:last])[(last - first - 1) // 2]
    if abs(level - FILE_LEVEL) > FILE_LEVEL * 0.12:
        problems.append("the beep is heard at %.0f, not about %d" % (level, FILE_LEVEL))
    under = sorted(music[first + 1:last])[(last - first - 1) // 2]
    if abs(under - steady) > steady * 0.1:
        problems.append("the music under the beep is %.0f, not %.0f" % (under, steady))

    # The fade: the music's level after the beep, relative to its steady level, against a sine-in
    # curve and a straight line of any start and a duration of 0.2 to 3 s.
    tail = [a / steady for a in music[last + 2:]]
    sine_in = fit(tail, lambda p: math.cos(p * math.pi / 2))
    linear = fit(tail, lambda p: 1.0 - p)
    duration = sine_in[2] * 0.05
    if not 0.3 <= duration <= 3.0:
        problems.append("the fade-out takes %.2f s, not about 1 s" % duration)
    if not sine_in[0] < linear[0] / 2:
        problems.append("the fade-out does not follow the sine-in curve (error %.3f, straight line %.3f)"
                        % (sine_in[0], linear[0]))
    end = int(math.ceil(sine_in[1] + sine_in[2])) + 1
    if any(a > 0.03 for a in tail[end:]) or len(tail) <= end:
        problems.append("the music is not silent after its fade")
    if any(a > 300 for a in beep[last + 2:]):
        problems.append("the beep is heard again")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--game", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="taliven-heard-")
    try:
        for name in os.listdir(args.game):
            if name != "expected.txt":
                shutil.copy(os.path.join(args.game, name), work)
        write_tone(os.path.join(work, "music.wav"), MUSIC_HZ, 2.0, FILE_LEVEL)
        write_tone(os.path.join(work, "beep.wav"), BEEP_HZ, 0.4, FILE_LEVEL)
        engine = os.path.join(work, os.path.basename(args.engine))
        shutil.copy(args.engine, engine)
        pixels = os.path.join(args.game, "pixels.py")
        if os.path.exists(pixels):
            subprocess.run([sys.executable, pixels, "make", work], check=True)
        raw = os.path.join(work, "heard.raw")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
        run = subprocess.run([engine], cwd=work, env=env, capture_output=True, timeout=240)
        if run.returncode != 0:
            print("the engine ended with %d\n%s" % (run.returncode, run.stderr.decode(errors="replace")))
            return 1
        with open(os.path.join(args.game, "expected.txt"), "rb") as expected:
            if run.stdout != expected.read():
                print("the log differs from expected.txt:\n" + run.stdout.decode(errors="replace"))
                return 1
        game = os.path.basename(os.path.normpath(args.game))
        problems = {"soundload": check_load, "video": check_video}.get(game, check)(raw)
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
