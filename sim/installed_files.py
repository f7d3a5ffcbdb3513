"""What the package installer put into the device root, with a digest of each
file. Kept in the simulator's memory, not in the root, so nothing written into
the root (by FTP or otherwise) can add to it; the launcher starts only a file
that is still what a package installed."""

import hashlib
import threading

CHUNK = 1 << 16


def digest_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(CHUNK):
            digest.update(chunk)
    return digest.hexdigest()


class InstalledFiles:
    def __init__(self):
        self._lock = threading.Lock()
        self._digests = {}

    def add(self, host_path, digest):
        with self._lock:
            self._digests[host_path] = digest

    def holds(self, host_path):
        """Whether host_path is a file a package installed, unchanged since."""
        with self._lock:
            expected = self._digests.get(host_path)
        if expected is None:
            return False
        try:
            return digest_of(host_path) == expected
        except OSError:
            return False
