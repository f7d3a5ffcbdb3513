"""A private X display (Xvfb) of a given size, for a program under test to show on."""

import os
import subprocess

from tests.support.waiting import UpdateFailed


class XDisplay:
    """An Xvfb of width x height pixels; a context manager, .name its DISPLAY."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.name = None
        self._server = None

    def __enter__(self):
        read, write = os.pipe()
        width, height = self.size
        # -noreset: clients come and go (pictures, one test's program after the
        # last), and a server that resets when its last client leaves refuses
        # the next one meanwhile.
        self._server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                         f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self._server.wait()
            raise UpdateFailed("the X display (Xvfb) did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        self._server.terminate()
        self._server.wait(timeout=10)
