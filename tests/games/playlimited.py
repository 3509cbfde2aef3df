#!/usr/bin/env python3
"""Plays the engine once under the limits of a game's "limits" file and prints what it printed.

Usage: playlimited.py ENGINE GAME_DIR. The engine runs in its own folder. The lines of GAME_DIR/limits
are key=value:
  terminate-after=MS  SIGTERM goes to the engine MS ms after its start; it must then end (how soon is
                      bench/ProcessLatencyBench's figure: a busy machine stretches it)
  max-rss-mb=N        the engine's resident memory must stay below N MB while it runs and at its peak
  strip-indent=1      leading spaces of the printed lines are dropped (a deep call stack indents a
                      log line by two spaces per level)
The exit status is the engine's; a broken limit, a signal or a run past 120 s fails with a message.
The time bounds are those of a hang only.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

POLL_SECONDS = 0.01
RUN_SECONDS = 120
# An engine that took SIGTERM but runs on for this long will not end.
TERMINATED_SECONDS = 20


def read_limits(game_dir):
    limits = {}
    with open(os.path.join(game_dir, "limits")) as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith("#"):
                key, value = line.split("=", 1)
                limits[key.strip()] = value.strip()
    return limits


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def fail(process, why):
    if process is not None:
        try:
            os.kill(process.pid, signal.SIGKILL)
            os.waitpid(process.pid, 0)
        except OSError:
            pass
    sys.stderr.write(f"playlimited: {why}\n")
    sys.exit(2)


def main():
    engine, game_dir = sys.argv[1], sys.argv[2]
    limits = read_limits(game_dir)
    terminate_after = int(limits["terminate-after"]) / 1000 if "terminate-after" in limits else None
    max_kb = int(limits["max-rss-mb"]) * 1024 if "max-rss-mb" in limits else None

    with tempfile.TemporaryFile() as printed:
        process = subprocess.Popen([engine], cwd=os.path.dirname(os.path.abspath(engine)), stdout=printed)
        started = time.monotonic()
        terminated_at = None
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                process.returncode = 0  # reaped here; keeps Popen from waiting again
                break
            now = time.monotonic()
            if max_kb is not None and resident_kb(process.pid) > max_kb:
                fail(process, f"resident memory above {max_kb // 1024} MB")
            if terminate_after is not None and terminated_at is None and now - started >= terminate_after:
                os.kill(process.pid, signal.SIGTERM)
                terminated_at = now
            if terminated_at is not None and now - terminated_at > TERMINATED_SECONDS:
                fail(process, f"still running {TERMINATED_SECONDS} s after SIGTERM")
            if now - started > RUN_SECONDS:
                fail(process, f"still running after {RUN_SECONDS} s")
            time.sleep(POLL_SECONDS)
        if max_kb is not None and usage.ru_maxrss > max_kb:
            fail(None, f"peak resident memory {usage.ru_maxrss // 1024} MB, above {max_kb // 1024} MB")
        if os.WIFSIGNALED(status):
            fail(None, f"ended by signal {os.WTERMSIG(status)}")
        printed.seek(0)
        output = printed.read().decode("utf-8", "replace")
    if limits.get("strip-indent") == "1":
        output = "".join(line.lstrip(" ") for line in output.splitlines(keepends=True))
    sys.stdout.write(output)
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
