#!/usr/bin/env python3
"""Plays the engine once on an X server of its own with real pointer and key input.

Usage: playpointer.py ENGINE GAME_DIR. An Xvfb server is started on a free display (-displayfd),
the engine runs in its own folder with the x11 video driver, and the steps of GAME_DIR/pointer are
sent to its window through XTEST (xdotool), one line each:
  wait TEXT   until the engine has printed a line holding TEXT (after the line the last wait saw)
  move X Y    the pointer to (X, Y) of the window's client area
  click       the left button pressed and released, a few frames apart
  down, up    the left button pressed or released
  key NAME    an X key name pressed and released
What the engine prints goes to standard output; the exit status is the engine's. A step that
waits past 20 s, or a run past 30 s, fails with a message.
"""
import os
import queue
import subprocess
import sys
import threading
import time

WAIT_SECONDS = 20
RUN_SECONDS = 30
# Long enough for the engine to sample a press and a release in frames of their own.
HOLD_SECONDS = 0.15


def fail(why, *processes):
    for process in processes:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
    sys.stdout.flush()
    sys.stderr.write(f"playpointer: {why}\n")
    sys.exit(2)


def start_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                fail("Xvfb did not report a display", server)
            number += chunk
    return server, ":" + number.decode().strip()


def main():
    engine, game_dir = sys.argv[1], sys.argv[2]
    with open(os.path.join(game_dir, "pointer"), encoding="utf-8") as lines:
        steps = [line.split("#", 1)[0].strip() for line in lines]
    steps = [step for step in steps if step]

    server, display = start_server()
    environment = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
    engine_process = subprocess.Popen([engine], cwd=os.path.dirname(os.path.abspath(engine)), env=environment,
                                      stdout=subprocess.PIPE)
    printed = queue.Queue()

    def forward():
        for raw in engine_process.stdout:
            sys.stdout.buffer.write(raw)
            sys.stdout.buffer.flush()
            printed.put(raw.decode("utf-8", "replace"))
        printed.put(None)

    threading.Thread(target=forward, daemon=True).start()

    def xdotool(*arguments):
        done = subprocess.run(["xdotool", *arguments], env=environment, capture_output=True, text=True, timeout=10)
        if done.returncode != 0:
            fail(f"xdotool {' '.join(arguments)}: {done.stderr.strip()}", engine_process, server)
        return done.stdout

    window = None
    started = time.monotonic()
    for step in steps:
        verb, _, rest = step.partition(" ")
        if verb == "wait":
            deadline = time.monotonic() + WAIT_SECONDS
            while True:
                try:
                    line = printed.get(timeout=max(0.0, deadline - time.monotonic()))
                except queue.Empty:
                    fail(f"nothing printed '{rest}' within {WAIT_SECONDS} s", engine_process, server)
                if line is None:
                    fail(f"the engine ended before printing '{rest}'", engine_process, server)
                if rest in line:
                    break
            continue
        if window is None:
            window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(engine_process.pid)).split()[0]
        if verb == "move":
            x, y = rest.split()
            xdotool("mousemove", "--window", window, x, y)
            time.sleep(HOLD_SECONDS)
        elif verb in ("click", "down", "up"):
            if verb != "up":
                xdotool("mousedown", "1")
                time.sleep(HOLD_SECONDS)
            if verb != "down":
                xdotool("mouseup", "1")
                time.sleep(HOLD_SECONDS)
        elif verb == "key":
            xdotool("keydown", rest)
            time.sleep(HOLD_SECONDS)
            xdotool("keyup", rest)
            time.sleep(HOLD_SECONDS)
        else:
            fail(f"unknown step '{step}'", engine_process, server)

    try:
        engine_process.wait(timeout=max(1.0, RUN_SECONDS - (time.monotonic() - started)))
    except subprocess.TimeoutExpired:
        fail(f"the engine ran past {RUN_SECONDS} s", engine_process, server)
    server.terminate()
    server.wait()
    while printed.get() is not None:
        pass
    sys.exit(engine_process.returncode)


if __name__ == "__main__":
    main()
