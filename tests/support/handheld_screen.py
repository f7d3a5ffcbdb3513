"""The handheld's screen for a run: an X display of its size, on which the
device updater shows, is looked at, pictured and clicked."""

import os
import subprocess

from tests.support.imagemagick import IMAGEMAGICK
from tests.support.waiting import wait_for
from tests.support.x_display import XDisplay

DEVICE_CAPTION = "Flash ROM Update Program"
# One question to the handheld's X display.
X_REPLY_LIMIT_S = 5
# The handheld's screen, in pixels.
HANDHELD_SCREEN = (240, 320)


class HandheldDisplay:
    """An X display of the handheld's screen size, for the device updater."""

    def __enter__(self):
        self._display = XDisplay(*HANDHELD_SCREEN).__enter__()
        self.name = self._display.name
        return self

    def __exit__(self, *exc):
        self._display.__exit__(*exc)

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.name), **kwargs)

    def ask(self, *args):
        """xdotool's answer, or "" when it has none within X_REPLY_LIMIT_S (asked again later)."""
        try:
            return self.run("xdotool", *args, capture_output=True, text=True, timeout=X_REPLY_LIMIT_S).stdout
        except subprocess.TimeoutExpired:
            return ""

    def visible_device_windows(self):
        return self.ask("search", "--onlyvisible", "--name", f"^{DEVICE_CAPTION}$").split()

    def fills_screen(self, window):
        geometry = dict(line.split("=", 1) for line in self.ask("getwindowgeometry", "--shell", window).split())
        return (geometry.get("X"), geometry.get("Y"), geometry.get("WIDTH"), geometry.get("HEIGHT")) == \
            ("0", "0", *map(str, HANDHELD_SCREEN))

    def click(self, window, point):
        self.run("xdotool", "mousemove", "--window", window, *map(str, point), "click", "1", check=True)

    def pixels(self):
        return self.run(f"{IMAGEMAGICK}/import", "-window", "root", "-depth", "8", "rgb:-",
                        capture_output=True).stdout

    def picture_when_settled(self, path):
        """The screen once two looks in a row agree and show something: drawn, not
        half-way, and not the bare screen before the window's first paint."""
        looks = [self.pixels()]

        def settled():
            looks.append(self.pixels())
            # A screen of one colour is a window mapped but not drawn yet.
            drawn = looks[-1] and looks[-1].count(looks[-1][:3]) * 3 != len(looks[-1])
            return drawn and looks[-1] == looks[-2]

        wait_for(settled, "a still picture of the handheld's screen")
        width, height = HANDHELD_SCREEN
        subprocess.run([f"{IMAGEMAGICK}/convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", path],
                       input=looks[-1], check=True)
