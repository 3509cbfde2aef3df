"""A game played by the real engine on a private X server (Xvfb) with synthetic input (xdotool).

A game folder's drive.py makes a Session, plays the player's part and calls finish(); what the
engine printed goes to standard output for PlayGame.cmake to compare with expected.txt. Any check
that fails raises SystemExit with the reason, which fails the test."""
import atexit
import os
import queue
import subprocess
import threading
import time


class Session:
    def __init__(self, engine, folder, screen="640x480x24"):
        read, write = os.pipe()
        # -displayfd picks a free display and tells its number; nothing is shared with other runs.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
                                       pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise SystemExit("Xvfb did not start")
            chunk = os.read(read, 16)
            if not chunk:
                raise SystemExit("Xvfb ended before it started")
            number += chunk
        os.close(read)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_VIDEODRIVER="x11",
                        SDL_AUDIODRIVER="dummy")
        # No input method of the desktop: keys type their own text.
        for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS", "GTK_IM_MODULE", "QT_IM_MODULE"):
            self.env.pop(name, None)
        self.engine = subprocess.Popen([engine], cwd=folder, env=self.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
        atexit.register(self._end)  # whatever happens, neither the engine nor the server outlives the run
        self.lines = []
        self.pending = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.window = None

    def _end(self):
        for process in (self.engine, self.server):
            if process.poll() is None:
                process.kill()
                process.wait()

    def _read(self):
        for line in self.engine.stdout:
            self.lines.append(line)
            self.pending.put(line)

    def xdotool(self, *arguments):
        done = subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True, text=True,
                              timeout=20)
        if done.returncode != 0:
            raise SystemExit("xdotool %s: %s\nthe engine %s; printed:\n%s" % (
                " ".join(map(str, arguments)), done.stderr.strip(),
                "runs" if self.engine.poll() is None else "ended with %d" % self.engine.returncode,
                b"".join(self.lines).decode()))
        return done.stdout

    def wait_for(self, text, timeout=20):
        """Waits for a printed line holding text; then the game window is found and focused."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit("the engine never printed %r; printed:\n%s" % (text, b"".join(self.lines).decode()))
            try:
                line = self.pending.get(timeout=left)
            except queue.Empty:
                continue
            if text.encode() in line:
                break
        if self.window is None:
            self.window = self.xdotool("search", "--sync", "--onlyvisible", "--pid", self.engine.pid).split()[-1]
            self.xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.2)  # the frame after the line

    def key(self, *names):
        for name in names:
            self.xdotool("key", "--window", self.window, name)
            time.sleep(0.1)

    def type(self, text):
        # A character the keyboard lacks is typed through a key that xdotool maps for it and maps
        # back after the delay: the engine reads the key while the mapping still holds.
        for character in text:
            self.xdotool("type", "--delay", 20 if character.isascii() else 200, character)
            time.sleep(0.05 if character.isascii() else 0.2)

    def pointer(self, x, y, button=None):
        """Moves the pointer to (x, y) of the window; button "down" or "up" then acts there."""
        self.xdotool("mousemove", "--window", self.window, x, y)
        time.sleep(0.1)
        if button:
            self.xdotool("mouse" + button, 1)
            time.sleep(0.1)

    def shot(self):
        """The window's pixels now: (width, height, rows of RGB tuples)."""
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.window).split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=20).stdout
        if len(raw) != width * height * 3:
            raise SystemExit("the screenshot has %d bytes for %dx%d" % (len(raw), width, height))
        rows = [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
        return width, height, rows

    def finish(self, timeout=20):
        try:
            self.engine.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.engine.kill()
            raise SystemExit("the engine did not end; printed:\n%s" % b"".join(self.lines).decode())
        finally:
            self.server.terminate()
            self.server.wait()
        time.sleep(0.1)
        os.write(1, b"".join(self.lines))
        if self.engine.returncode != 0:
            raise SystemExit("the engine ended with %d: %s" % (self.engine.returncode, self.engine.stderr.read().decode()))
