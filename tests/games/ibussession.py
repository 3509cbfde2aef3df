"""Games played with the desktop's input method: ibus-daemon with the anthy engine on a private
session bus (dbus-run-session), in a home folder of its own, beside the private X server of
xsession. A fresh home each play keeps anthy's learning out, so its candidates come in the same
order every time."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

PRIVATE = "TALIVEN_PRIVATE_BUS"


# A session bus that starts no services of the desktop (portals, accessibility): they would write
# to the game's output and take their time.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def on_private_bus():
    """Runs the calling script again inside dbus-run-session, unless it runs there already."""
    if os.environ.get(PRIVATE) == "1":
        return
    config = tempfile.NamedTemporaryFile("w", prefix="taliven-bus-", suffix=".conf", delete=False)
    config.write(BUS_CONFIG)
    config.close()
    env = dict(os.environ, **{PRIVATE: "1"})
    done = subprocess.run(["dbus-run-session", "--config-file=" + config.name, "--", sys.executable,
                           os.path.abspath(sys.argv[0]), *sys.argv[1:]], env=env)
    os.unlink(config.name)
    sys.exit(done.returncode)


class InputMethod:
    """ibus-daemon with anthy for one play; `start(env)` fits Session's desktop argument."""

    def __init__(self):
        self.daemon = None
        self.home = tempfile.mkdtemp(prefix="taliven-ibus-")
        atexit.register(self.stop)

    def start(self, env):
        env = dict(env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), GSETTINGS_BACKEND="memory",
                   DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"], TALIVEN_IME_DEBUG="1")
        # anthy's engine is a script for the system's python3, with its gi module.
        env["PATH"] = "/usr/bin:" + env.get("PATH", "")
        self.daemon = subprocess.Popen(["ibus-daemon", "--panel=disable", "--xim=false", "--replace"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The command sets the engine but may answer 1 all the same: the daemon is asked what it has.
        deadline = time.monotonic() + 30
        while True:
            subprocess.run(["ibus", "engine", "anthy"], env=env, capture_output=True)
            now = subprocess.run(["ibus", "engine"], env=env, capture_output=True, text=True).stdout.strip()
            if now == "anthy":
                return env
            if time.monotonic() > deadline or self.daemon.poll() is not None:
                raise SystemExit("ibus-daemon did not take the anthy engine")
            time.sleep(0.2)

    def kill(self):
        if self.daemon and self.daemon.poll() is None:
            self.daemon.kill()
            self.daemon.wait()

    def stop(self):
        self.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def wait_for_trace(game, text, timeout=20, after=0):
    """Waits for a line of the engine's standard error (its IME trace) holding text, among the lines
    from index `after` on; answers the line and the index after it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for index in range(after, len(game.errors)):
            line = game.errors[index].decode(errors="replace")
            if text in line:
                return line.strip(), index + 1
        time.sleep(0.05)
    raise SystemExit("the engine never wrote %r; it wrote:\n%s" % (text, b"".join(game.errors).decode(errors="replace")))


def region(rows, left, top, right, bottom):
    """The pixels of a rectangle of a screenshot, as bytes."""
    return bytes(v for row in rows[top:bottom] for pixel in row[left:right] for v in pixel)


def compose_kanji(engine, folder, arguments, environment):
    """Starts a play with the input method, turns conversion on with its on/off key and types
    k a n j i, Space, Space; answers the input method, the session and a trace(text) that waits
    for the next trace line holding text (answering it), once the candidate list shows with its
    second candidate chosen."""
    method = InputMethod()
    game = xsession.Session(engine, folder, arguments=arguments, environment=environment, desktop=method.start)
    game.wait_for("ready")
    read = [0]

    def trace(text):
        line, read[0] = wait_for_trace(game, text, after=read[0])
        return line

    trace("ime: through IBus")
    game.key("ctrl+j")
    trace("ime: open status 1")
    for letter in "kanji":
        game.key(letter)
    trace("ime: composition かんじ")
    game.key("space", "space")
    line = trace("ime: candidates")
    if "chosen 1:" not in line or len(line.split(":")[-1].split()) < 2:
        raise SystemExit("the second Space showed no list of candidates: " + line)
    return method, game, trace
