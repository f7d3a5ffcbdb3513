"""Settings, fault switches and recordings of the simulated handheld.

Every service reads its switches here at the moment it acts, so a test can flip
one through the control port between two requests. Keys are dotted, owned by
one service each ("bridge.fault", "ftp.drop_in", "device.ac_line", ...).

Each service writes its settings once, as a table SETTINGS of (key, start-up
value, kind, meaning) rows, and its recordings as RECORDINGS of (key, meaning):
declare_all() declares them, described() makes the service's docstring of
them, and --help and the control port's "keys" show the declarations. A value
the kind does not accept is refused when it is set.

A recording keeps its newest lines, RECORDING_LIMIT bytes of memory at most
(each line charged LINE_COST for its object beside its bytes), and counts the
lines it dropped ("KEY.dropped"): what a client sends cannot grow the
simulator without bound, in long lines or short.
"""

import collections
import textwrap
import threading

from sim.event_log import MASK, is_secret

RECORDING_LIMIT = 1 << 20
# What a line costs in memory beside its bytes: the bytes object's header and
# allocator rounding, and its place in the deque (about 56 bytes measured).
LINE_COST = 64
DROPPED = ".dropped"


class SettingRefused(ValueError):
    pass


class Kind:
    """What a setting accepts: a description for people and a check that
    returns the value in its usual form or raises ValueError."""

    def __init__(self, accepts, normalize):
        self.accepts = accepts
        self.normalize = normalize


def whole_number(most=None):
    def check(text):
        number = int(text, 10)
        if number < 0 or (most is not None and number > most):
            raise ValueError(text)
        return str(number)
    return Kind("a whole number, 0 or more" if most is None else f"a whole number from 0 to {most}", check)


def _seconds(text):
    number = float(text)
    if not 0 <= number < float("inf"):
        raise ValueError(text)
    return text.strip()


FLAG_WORDS = {"1": "1", "on": "1", "yes": "1", "true": "1",
              "0": "0", "off": "0", "no": "0", "false": "0", "": "0"}


def _flag(text):
    return FLAG_WORDS[text.lower()]


TEXT = Kind("any text", str)
COUNT = whole_number()
SECONDS = Kind("a number of seconds, 0 or more", _seconds)
FLAG = Kind("1 or 0 (on/off, yes/no, true/false)", _flag)


def choice(*values):
    def pick(text):
        if text not in values:
            raise ValueError(text)
        return text
    shown = ", ".join(repr(v) if v else '"" (none)' for v in values)
    return Kind("one of " + shown, pick)


class Setting:
    def __init__(self, name, kind, default, meaning):
        self.name = name
        self.kind = kind
        self.default = default
        self.meaning = meaning


def declare_all(board, settings, recordings=()):
    """Declares a service's SETTINGS and RECORDINGS tables on the board."""
    for key, default, kind, meaning in settings:
        board.declare(key, default, kind, meaning)
    for key, _meaning in recordings:
        board.declare_record(key)


def described(settings, recordings=()):
    """The tables as a service's docstring lists them (a password's value masked)."""
    def entry(head, text):
        return textwrap.fill(text, 79, initial_indent="  " + head + "  ", subsequent_indent=" " * 6)

    lines = []
    if settings:
        lines.append("Settings (switchboard keys, read when the service acts):")
        for key, default, kind, meaning in settings:
            shown = MASK if is_secret(key) else str(default)
            lines.append(entry(f"{key} = {shown!r}", f"{meaning}; takes {kind.accepts}"))
    if recordings:
        lines.append("Recordings:")
        lines += [entry(key, meaning) for key, meaning in recordings]
    return "\n" + "\n".join(lines) + "\n"


class Recording:
    """The newest lines recorded, RECORDING_LIMIT bytes of memory at most; how many went before."""

    def __init__(self):
        self._lines = collections.deque()
        self._size = 0
        self.dropped = 0

    def add(self, data):
        self._lines.append(bytes(data))
        self._size += len(data) + LINE_COST
        while self._size > RECORDING_LIMIT:
            self._size -= len(self._lines.popleft()) + LINE_COST
            self.dropped += 1

    def content(self):
        return b"".join(self._lines)

    def count(self):
        """Every line recorded, dropped ones included."""
        return len(self._lines) + self.dropped


class Switchboard:
    def __init__(self):
        self._lock = threading.Lock()
        self._settings = {}
        self._values = {}
        self._records = {}
        self._record_keys = set()

    def declare_record(self, key):
        """A recording that tests can read back, empty until something is recorded."""
        with self._lock:
            self._record_keys.add(key)

    def declare(self, key, default="", kind=TEXT, meaning=""):
        """A service names each key it reads, with its start-up value."""
        setting = Setting(key, kind, kind.normalize(str(default)), meaning)
        with self._lock:
            self._settings[key] = setting
            self._values.setdefault(key, setting.default)

    def set(self, key, value):
        """Raises KeyError for an unknown key, SettingRefused for a value its kind refuses."""
        with self._lock:
            setting = self._settings.get(key)
            if setting is None:
                raise KeyError(key)
            try:
                self._values[key] = setting.kind.normalize(str(value))
            except (ValueError, KeyError):
                raise SettingRefused(
                    f"setting {key} takes {setting.kind.accepts}, not {str(value)!r}") from None

    def get(self, key):
        with self._lock:
            if key in self._records or key in self._record_keys:
                return self._records[key].content() if key in self._records else b""
            recording = key[:-len(DROPPED)] if key.endswith(DROPPED) else None
            if recording in self._records or recording in self._record_keys:
                return b"%d" % (self._records[recording].dropped if recording in self._records else 0)
            if key not in self._values:
                raise KeyError(key)
            return self._values[key].encode()

    def value(self, key):
        with self._lock:
            return self._values[key]

    def flag(self, key):
        return self.value(key) == "1"  # a FLAG setting holds "1" or "0"

    def record(self, key, data):
        """Appends a line (bytes) to a recording that tests read back with get."""
        with self._lock:
            self._records.setdefault(key, Recording()).add(data)

    def recorded(self, key):
        """How many lines were recorded under key since the last reset, dropped ones included."""
        with self._lock:
            return self._records[key].count() if key in self._records else 0

    def reset(self):
        with self._lock:
            self._values = {key: s.default for key, s in self._settings.items()}
            self._records = {}

    def keys(self):
        with self._lock:
            return sorted(set(self._settings) | self._record_keys | set(self._records))

    def settings(self):
        """The declared settings, by name."""
        with self._lock:
            return [self._settings[key] for key in sorted(self._settings)]

    def recordings(self):
        with self._lock:
            return sorted(self._record_keys)
