"""Where the device updater's named buttons are, from its own forms.

The forms' command (romwright_form_points, built with the device updater) prints
"form button x y" per button; a driver clicks a button by its name through it.
"""

import shlex
import subprocess


def button_points(command):
    """{button name: (x, y)} in its form's coordinates, for the command line given."""
    lines = subprocess.run(shlex.split(command) if isinstance(command, str) else command,
                           check=True, capture_output=True, text=True, timeout=120).stdout.splitlines()
    points = {}
    for line in lines:
        _form, button, x, y = line.split()
        points[button] = (x, y)
    return points
