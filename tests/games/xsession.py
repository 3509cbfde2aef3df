"""A game played by the real engine on a private X server (Xvfb) with synthetic input (xdotool).

A game folder's drive.py makes a Session, plays the player's part and calls finish(); what the
engine printed goes to standard output for PlayGame.cmake to compare with expected.txt. Any check
that fails raises SystemExit with the reason, which fails the test.

Input is paced by the engine's frames, never by sleeps: a busy machine runs the engine's frames
late, and a press and its release sent a fixed time apart could fall into one frame. Each Session
runs the game with its debug server on a free port; the server answers a request only in the frame
after the one that took the connection, so an answered request means the engine has sampled its
input and run its scenario at least once since the request was made (frame())."""
import atexit
import os
import queue
import random
import re
import socket
import subprocess
import threading
import time
import urllib.error
import urllib.request

# What no engine short of a hung one takes longer for.
HANG_SECONDS = 60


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


def free_port():
    """A port the debug server takes (1024 to 49151) that nothing listens on now."""
    for _ in range(200):
        port = random.randint(20000, 49151)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port
    raise SystemExit("no free port for the debug server")


def serve_debugger(folder, port):
    """Sets DEBUG_SERVER of the game's system.ini (bytes as they stand) to port."""
    path = os.path.join(folder, "system.ini")
    with open(path, "rb") as ini:
        lines = [line for line in ini.read().splitlines() if not re.match(rb"\s*DEBUG_SERVER\s*=", line, re.I)]
    at = next(i for i, line in enumerate(lines) if line.strip().upper() == b"[WINDOWS]") + 1
    lines.insert(at, b"DEBUG_SERVER=%d" % port)
    with open(path, "wb") as ini:
        ini.write(b"\n".join(lines) + b"\n")


class Session:
    def __init__(self, engine, folder, screen="640x480x24", arguments=(), environment=None, desktop=None):
        """arguments go to the engine's command line, environment (a dict) over its environment.
        desktop(env), when given, starts what the desktop offers once the X server runs (an input
        method) and answers the environment the engine gets."""
        self.port = free_port()
        serve_debugger(folder, self.port)
        # The line the engine logs when its server starts is this harness's, not the game's.
        self.server_line = b"http://127.0.0.1:%d/" % self.port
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
            if self.server_line in line:
                continue
            self.lines.append(line)
            self.pending.put(line)

    def _read_errors(self):
        for line in self.engine.stderr:
            self.errors.append(line)

    def xdotool(self, *arguments):
        done = subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True, text=True,
                              timeout=HANG_SECONDS)
        if done.returncode != 0:
            raise SystemExit("xdotool %s: %s\nthe engine %s; printed:\n%s" % (
                " ".join(map(str, arguments)), done.stderr.strip(),
                "runs" if self.engine.poll() is None else "ended with %d" % self.engine.returncode,
                b"".join(self.lines).decode()))
        return done.stdout

    def frame(self):
        """Returns once the engine has run a whole frame (input sampled, scenario run) that began
        after this call, or has ended."""
        deadline = time.monotonic() + HANG_SECONDS
        url = "http://127.0.0.1:%d/var/s.engineversion" % self.port
        while True:
            try:
                with urllib.request.urlopen(url, timeout=HANG_SECONDS) as reply:
                    reply.read()
                return
            except (urllib.error.URLError, OSError) as error:
                if self.engine.poll() is not None:
                    return  # the game is over: finish() tells how it ended
                if time.monotonic() > deadline:
                    raise SystemExit("the engine's debug server does not answer (%s); printed:\n%s" % (
                        error, b"".join(self.lines).decode()))
                time.sleep(0.05)

    def wait_for(self, text, timeout=HANG_SECONDS):
        """Waits for a printed line holding text, and the end of the frame that printed it; then the
        game window is found and focused."""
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
        self.frame()

    def key(self, *names):
        """Presses and releases each key; the text controls read them as messages, in order."""
        for name in names:
            self.xdotool("key", "--window", self.window, name)
            self.frame()

    def hold(self, way, *arguments):
        """xdotool keydown/keyup or mousedown/mouseup ("way"), seen by the engine's input in a
        frame of its own."""
        self.xdotool(way, *arguments)
        self.frame()

    def xmodmap(self, expression):
        done = subprocess.run(["xmodmap", "-e", expression], env=self.env, capture_output=True, text=True,
                              timeout=HANG_SECONDS)
        if done.returncode != 0:
            raise SystemExit("xmodmap %s: %s" % (expression, done.stderr.strip()))

    def spare_keycode(self):
        """A keycode the keyboard leaves unmapped."""
        table = subprocess.run(["xmodmap", "-pke"], env=self.env, capture_output=True, text=True,
                               timeout=HANG_SECONDS).stdout
        free = [int(m.group(1)) for m in re.finditer(r"^keycode\s+(\d+)\s*=\s*$", table, re.M)]
        if not free:
            raise SystemExit("no spare keycode for the characters the keyboard lacks")
        return free[-1]

    def type(self, text):
        """Types the text. A character the keyboard lacks gets a spare key of its own, mapped until
        the engine has read its press and release."""
        for character in text:
            if character.isascii():
                self.xdotool("type", character)
                self.frame()
                continue
            code = self.spare_keycode()
            keysym = "U%04X" % ord(character)
            self.xmodmap("keycode %d = %s" % (code, keysym))
            self.frame()
            self.xdotool("key", keysym)
            self.frame()
            self.xmodmap("keycode %d =" % code)

    def pointer(self, x, y, button=None):
        """Moves the pointer to (x, y) of the window; button "down" or "up" then acts there."""
        self.xdotool("mousemove", "--window", self.window, x, y)
        self.frame()
        if button:
            self.hold("mouse" + button, 1)

    def shot(self):
        """The window's pixels now: (width, height, rows of RGB tuples)."""
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.window).split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=HANG_SECONDS).stdout
        if len(raw) != width * height * 3:
            raise SystemExit("the screenshot has %d bytes for %dx%d" % (len(raw), width, height))
        rows = [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
        return width, height, rows

    def finish(self, timeout=HANG_SECONDS, echo=True):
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
