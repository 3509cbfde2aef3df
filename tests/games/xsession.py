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


def start_xvfb(screen="640x480x24", noreset=False, timeout=20):
    """A private X server on a free display: answers the server's process and the DISPLAY value.
    noreset keeps the server from resetting (and refusing clients meanwhile) whenever its last
    client leaves."""
    read, write = os.pipe()
    # -displayfd picks a free display and tells its number; nothing is shared with other runs.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"] +
                              (["-noreset"] if noreset else []),
                              pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline:
            server.kill()
            raise SystemExit("Xvfb did not start")
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb ended before it started")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


class Session:
    def __init__(self, engine, folder, screen="640x480x24", arguments=(), environment=None, desktop=None):
        """arguments go to the engine's command line, environment (a dict) over its environment.
        desktop(env), when given, starts what the desktop offers once the X server runs (an input
        method) and answers the environment the engine gets."""
        self.server, display = start_xvfb(screen)
        self.env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        # No input method of the desktop: keys type their own text.
        for name in ("XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS", "GTK_IM_MODULE", "QT_IM_MODULE"):
            self.env.pop(name, None)
        self.env.update(environment or {})
        if desktop:
            self.env = desktop(self.env)
        self.engine = subprocess.Popen([engine, *arguments], cwd=folder, env=self.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
        atexit.register(self._end)  # whatever happens, neither the engine nor the server outlives the run
        self.lines = []
        self.errors = []  # what the engine wrote to standard error
        self.pending = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()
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

    def _read_errors(self):
        for line in self.engine.stderr:
            self.errors.append(line)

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

    def finish(self, timeout=20, echo=True):
        """Waits for the engine to end; what it printed goes to standard output unless echo is off."""
        try:
            self.engine.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.engine.kill()
            raise SystemExit("the engine did not end; printed:\n%s" % b"".join(self.lines).decode())
        finally:
            self.server.terminate()
            self.server.wait()
        time.sleep(0.1)
        self.error_reader.join(timeout=5)
        if echo:
            os.write(1, b"".join(self.lines))
        if self.engine.returncode != 0:
            raise SystemExit("the engine ended with %d: %s" % (self.engine.returncode, b"".join(self.errors).decode()))


def on_both_renderers(play):
    """Plays a game twice: with the software renderer (-fsr), then with the device renderer forced
    onto the software rasteriser. play(arguments, environment) plays once and answers its finished
    Session (finish(echo=False)) and what the caller compares; both plays must print the same, and
    the software play's lines go to standard output. Answers the two results, software first."""
    software, software_result = play(["-fsr"], {"TALIVEN_GL_DEBUG": "1"})
    device, device_result = play([], {"TALIVEN_FORCE_GL": "1", "TALIVEN_GL_DEBUG": "1"})
    if any(line.startswith(b"gl: ") for line in software.errors):
        raise SystemExit("-fsr made a GL device: %s" % b"".join(software.errors).decode())
    reports = [line for line in device.errors if line.startswith(b"gl: ")]
    if not reports or any(not line.startswith(b"gl: device ") for line in reports):
        raise SystemExit("the device renderer was not made, or reported errors: %s" % b"".join(reports).decode())
    if device.lines != software.lines:
        raise SystemExit("the device play printed otherwise:\n%s" % b"".join(device.lines).decode())
    os.write(1, b"".join(software.lines))
    return software_result, device_result
