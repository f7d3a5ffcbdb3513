"""Settings, fault switches and recordings of the simulated handheld.

Every service reads its switches here at the moment it acts, so a test can flip
one through the control port between two requests. Keys are dotted, owned by
one service each ("bridge.fault", "ftp.drop_in", "device.ac_line", ...).
"""

import threading


class Switchboard:
    def __init__(self):
        self._lock = threading.Lock()
        self._defaults = {}
        self._values = {}
        self._records = {}
        self._record_keys = set()

    def declare_record(self, key):
        """A recording that tests can read back, empty until something is recorded."""
        with self._lock:
            self._record_keys.add(key)

    def declare(self, key, default=""):
        """A service names each key it reads, with its start-up value."""
        with self._lock:
            self._defaults[key] = str(default)
            self._values.setdefault(key, str(default))

    def set(self, key, value):
        with self._lock:
            if key not in self._defaults:
                raise KeyError(key)
            self._values[key] = str(value)

    def get(self, key):
        with self._lock:
            if key in self._records or key in self._record_keys:
                return bytes(self._records.get(key, b""))
            if key not in self._values:
                raise KeyError(key)
            return self._values[key].encode()

    def value(self, key):
        with self._lock:
            return self._values[key]

    def flag(self, key):
        return self.value(key) not in ("", "0", "off", "no", "false")

    def record(self, key, data):
        """Appends bytes to a recording that tests read back with get."""
        with self._lock:
            self._records.setdefault(key, bytearray()).extend(data)

    def reset(self):
        with self._lock:
            self._values = dict(self._defaults)
            self._records = {}

    def keys(self):
        with self._lock:
            return sorted(set(self._defaults) | self._record_keys | set(self._records))
