"""What a run says as it goes: each line with the time since the start, and
how long each state lasted."""

import threading
import time


class Narrator:
    """Prints each line with the time since the start; keeps the states reached."""

    def __init__(self, say=print):
        self._say = say
        self._lock = threading.Lock()
        self._start = time.monotonic()
        self.states = []

    def __call__(self, line):
        with self._lock:
            now = time.monotonic() - self._start
            side, found, rest = line.partition("state: ")
            if found and side in ("", "PC: "):
                self.states.append((now, "PC" if side else "handheld", rest))
            self._say(f"{now:6.1f} s  {line}")

    def summary(self):
        """One line a state: how long it lasted, until the next state on the same side."""
        end = time.monotonic() - self._start
        lines = []
        for i, (t, side, name) in enumerate(self.states):
            later = [u for u, other, _ in self.states[i + 1:] if other == side]
            lines.append(f"{(later[0] if later else end) - t:6.1f} s  {side}: {name}")
        return lines
