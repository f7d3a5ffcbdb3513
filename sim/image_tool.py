"""The image tool, romimage, run by the simulator: the firmware in its flash is
made by the same image writer as every other image here.

The tool is ROMWRIGHT_ROMIMAGE when set (a command line, such as an emulator
followed by the tool), else the host build's beside this folder.
"""

import os
import shlex
import subprocess

from cmake.facts import BUILD

HOST_ROMIMAGE = os.path.join(BUILD, "host", "tools", "romimage", "romimage")


class ImageToolFailed(OSError):
    """romimage is missing or did not make the image; strerror says which, in one line."""

    def __init__(self, message):
        super().__init__(message)
        self.strerror = message


def romimage_command():
    configured = shlex.split(os.environ.get("ROMWRIGHT_ROMIMAGE", ""))
    if configured:
        return configured
    if os.access(HOST_ROMIMAGE, os.X_OK):
        return [HOST_ROMIMAGE]
    raise ImageToolFailed(f"the image tool romimage is missing: build the host preset (scripts/build), "
                          f"which makes {os.path.normpath(HOST_ROMIMAGE)}, or name it in ROMWRIGHT_ROMIMAGE")


def build_image(path, version, model_code):
    """Writes a 16 MiB image to path: version as romimage takes it (X.Y), model_code a number."""
    command = romimage_command() + ["build", "-o", path, "--rom-version", version, "--model", str(model_code)]
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError as e:
        raise ImageToolFailed(f"cannot run the image tool {shlex.join(command[:1])}: {e.strerror or e}") from None
    if result.returncode != 0:
        said = result.stderr.strip().splitlines()
        raise ImageToolFailed(f"the image tool failed ({said[-1] if said else f'exit status {result.returncode}'})")
