"""Plays the events game with real pointer and key input: see main.iet. The sounds it plays are
written into its folder first."""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402

def write_tone(path, hertz, seconds, rate=22050):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * hertz * i / rate)))
                                 for i in range(int(seconds * rate))))


engine, folder = sys.argv[1], sys.argv[2]
write_tone(os.path.join(folder, "ding.wav"), 880, 0.2)
write_tone(os.path.join(folder, "tune.wav"), 440, 0.8)
game = xsession.Session(engine, folder)


# Each press and release is seen by the engine in a frame of its own.
def press_button(way):
    game.hold("mouse" + way, 1)


def click():
    press_button("down")
    press_button("up")


def hold(key):
    game.hold("keydown", key)
    game.hold("keyup", key)


game.wait_for("ready")
# Layer events under the pointer.
game.pointer(50, 135)
game.wait_for("rollover")
click()
game.wait_for("clicked")
game.pointer(5, 5)
game.wait_for("rollout")
# The first link jumps and stops every link; the second reacts once the links are reset.
game.pointer(20, 20)
click()
game.wait_for("link one")
game.pointer(80, 20)
click()
hold("p")
game.wait_for("pushed")
click()
game.wait_for("link two")
# linkdisable and linkenable; the handler link runs its macro and keeps the file where it is.
hold("p")
game.wait_for("pushed")
hold("d")
game.wait_for("disabled")
game.pointer(120, 20)
click()
hold("e")
game.wait_for("enabled")
click()
game.wait_for("handled")
# A drag of the knob.
game.pointer(210, 130)
press_button("down")
game.wait_for("dragin")
game.pointer(260, 150)
press_button("up")
game.wait_for("dropped")
# The system events: hide, backlog, auto mode and skip, in and out; then the sounds' ends.
for key, printed in (("space", "hidein"), ("space", "hideout"), ("Up", "backlogin"), ("Escape", "backlogout"),
                     ("a", "automodein"), ("Return", "automodeout"), ("Shift_L", "commandskipin"),
                     ("Return", "commandskipout"), ("w", "effect finished")):
    hold(key)
    game.wait_for(printed)
game.wait_for("music finished")
# A save, the events taken away, a load: they are back as they were.
hold("s")
game.wait_for("loaded")
game.pointer(50, 135)
click()
game.wait_for("clicked")
hold("p")
game.wait_for("pushed")
game.pointer(210, 130)
game.wait_for("rollout")
press_button("down")
game.wait_for("dragin")
game.pointer(240, 130)
press_button("up")
game.wait_for("dropped")
game.pointer(20, 20)
click()
game.wait_for("link one")
hold("q")
game.wait_for("done")
game.finish()
