"""readelf's view of a program the release ships, the one reading that both
the handheld's program and the Linux updaters are judged by."""

import os
import subprocess


def readelf(path, option, shown_as, error):
    """readelf -W option's output for path, in the C locale; error (an
    exception class) naming shown_as when readelf cannot read it."""
    shown = subprocess.run(["readelf", "-W", option, path], capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C"))
    if shown.returncode != 0:
        raise error(f"readelf {option} cannot read {shown_as}: {shown.stderr.strip()}")
    return shown.stdout
