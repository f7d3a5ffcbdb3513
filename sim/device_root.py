"""The simulated handheld's file system: one folder that stands for its root.

The FTP server's "/home/root/Documents" is the folder of that name here, the
package installer unpacks into it, and the device updater's host platform
resolves every absolute path it uses below it. Beside the handheld's own
folders the root holds what the host platform serves in place of the machine:
  firmware/rom.bin             the flash content (16 MiB); the installed
                               firmware's version record lies at its
                               place in the image
  firmware/handoff-window.bin  the memory window the updater writes its
                               hand-off block into
  proc/apm                     the kernel's APM status line (AC line status)
  platform.log                 one line per shell command, ioctl and device
                               path the updater used
"""

import os
import posixpath
import struct
import tempfile

from cmake import facts
from sim.image_tool import build_image
from sim.installed_files import InstalledFiles

# Paths relative to the device root.
DOCUMENTS = facts.REMOTE_FOLDER.lstrip("/")
IMAGE_FOLDER = DOCUMENTS + "/" + facts.IMAGE_SUBFOLDER
FLASH = facts.FLASH_FILE.lstrip("/")
WINDOW = facts.WINDOW_FILE.lstrip("/")
APM = facts.APM_STATUS_FILE.lstrip("/")
PLATFORM_LOG = facts.PLATFORM_LOG.lstrip("/")
FIRMWARE = posixpath.dirname(FLASH)
# The files that stand for the machine: no client and no package may reach them.
SIMULATORS_OWN = (FIRMWARE, PLATFORM_LOG)

FLASH_SIZE = facts.FULL_IMAGE_SIZE
WINDOW_SIZE = facts.HAND_OFF_WINDOW_SIZE
RECORD_OFFSET = facts.RECORD_OFFSET
RECORD_SIZE = facts.RECORD_SIZE
INSTALLED_VERSION = "1.20"
QV7300_MODEL_CODE = facts.QV7300_MODEL_CODE


def is_simulators_own(parts):
    """Whether a path below the root, as parts, is or lies in one of SIMULATORS_OWN."""
    return any("/".join(parts[:n]) in SIMULATORS_OWN for n in range(1, len(parts) + 1))


class DeviceRoot:
    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.installed = InstalledFiles()

    def resolve(self, device_path):
        """The host path of an absolute handheld path; never leaves the root."""
        parts = [p for p in device_path.split("/") if p not in ("", ".")]
        if ".." in parts:
            raise ValueError(f"path leaves the device root: {device_path}")
        return os.path.join(self.path, *parts)

    def file(self, relative):
        return os.path.join(self.path, relative)

    def lay_out(self):
        # The image's first place, IMAGE_FOLDER, exists only once something is filed there.
        os.makedirs(self.resolve("/" + DOCUMENTS), exist_ok=True)
        os.makedirs(self.file(FIRMWARE), exist_ok=True)
        os.makedirs(self.file("proc"), exist_ok=True)
        if not os.path.exists(self.file(FLASH)):
            build_image(self.file(FLASH), INSTALLED_VERSION, QV7300_MODEL_CODE)
        if not os.path.exists(self.file(WINDOW)):
            with open(self.file(WINDOW), "wb") as f:
                f.truncate(WINDOW_SIZE)
        if not os.path.exists(self.file(APM)):
            self.set_ac_line(1)

    # Only the record, changed in place: a running updater keeps both files
    # mapped, and the flash keeps whatever an update wrote.
    def set_firmware_model_code(self, model_code):
        with tempfile.TemporaryDirectory(prefix="romwright-firmware-") as work:
            firmware = os.path.join(work, "rom.bin")
            build_image(firmware, INSTALLED_VERSION, int(model_code))
            with open(firmware, "rb") as f:
                f.seek(RECORD_OFFSET)
                record = f.read(RECORD_SIZE)
        with open(self.file(FLASH), "r+b") as f:
            f.seek(RECORD_OFFSET)
            f.write(record)

    def firmware_model_code(self):
        with open(self.file(FLASH), "rb") as f:
            f.seek(RECORD_OFFSET + facts.RECORD_MODEL_CODE_FIELD)
            return struct.unpack("<H", f.read(2))[0]

    def set_ac_line(self, status):
        with open(self.file(APM), "w") as f:
            f.write(f"1.16 1.2 0x03 0x{int(status):02x} 0x00 0x01 87% -1 ?\n")

    def read_flash(self):
        with open(self.file(FLASH), "rb") as f:
            return f.read()

    def write_flash(self, data):
        with open(self.file(FLASH), "r+b") as f:
            f.write(data)

    def read_window(self):
        with open(self.file(WINDOW), "rb") as f:
            return f.read()
