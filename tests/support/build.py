"""The built programs a run needs, from the build tree (scripts/build)."""

import os

from cmake import facts
from tests.support.waiting import UpdateFailed

# This file is tests/support/build.py.
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE = facts.PACKAGE_FILE_NAME


class Build:
    def __init__(self, root=None):
        root = root or os.environ.get("ROMWRIGHT_BUILD_ROOT") or os.path.join(REPO, "build")
        self.root = root
        self.exe = os.path.join(root, "windows", "pc", "app", "romwright.exe")
        self.driver = os.path.join(root, "windows", "tests", "e2e", "pc", "whole_update_driver.exe")
        self.package = os.path.join(root, "handheld", "device", "package", PACKAGE)
        self.romimage = os.path.join(root, "host", "tools", "romimage", "romimage")
        self.form_points = os.path.join(root, "host", "device", "tests", "romwright_form_points")

    def check(self):
        missing = [p for p in (self.exe, self.driver, self.package, self.romimage, self.form_points)
                   if not os.path.exists(p)]
        if missing:
            raise UpdateFailed("not built: " + ", ".join(missing) + " (run scripts/build)")
