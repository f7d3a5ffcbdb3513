"""The simulated handheld's file system: one folder that stands for its root.

The FTP server's "/home/root/Documents" is the folder of that name here, the
package installer unpacks into it, and the device updater's host platform
resolves every absolute path it uses below it.
"""

import os

DOCUMENTS = "home/root/Documents"


class DeviceRoot:
    def __init__(self, path):
        self.path = os.path.abspath(path)

    def resolve(self, device_path):
        """The host path of an absolute handheld path; never leaves the root."""
        parts = [p for p in device_path.split("/") if p not in ("", ".")]
        if ".." in parts:
            raise ValueError(f"path leaves the device root: {device_path}")
        return os.path.join(self.path, *parts)

    def lay_out(self):
        os.makedirs(self.resolve("/" + DOCUMENTS), exist_ok=True)
