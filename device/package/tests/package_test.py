#!/usr/bin/python3
"""Checks the built updater package with Debian's own tools.

    package_test.py PACKAGE BUILD_IPK PROGRAM DESKTOP CONTROL VERSION
"""

import os
import subprocess
import sys
import tempfile
import unittest

PACKAGE, BUILD_IPK, *INPUTS = sys.argv[1:7]
del sys.argv[1:7]


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class PackageTest(unittest.TestCase):
    def test_file_name(self):
        self.assertEqual(os.path.basename(PACKAGE), "qpe-appROM_1.5.0-1_arm.ipk")

    def test_members_in_installer_order(self):
        self.assertEqual(run("ar", "t", PACKAGE).split(), ["debian-binary", "control.tar.gz", "data.tar.gz"])
        self.assertEqual(run("ar", "p", PACKAGE, "debian-binary"), "2.0\n")

    def test_control_data(self):
        fields = {}
        for line in run("dpkg-deb", "-f", PACKAGE).splitlines():
            if not line.startswith(" "):
                key, _, value = line.partition(": ")
                fields[key] = value
        self.assertEqual(fields["Package"], "qpe-appROM")
        self.assertEqual(fields["Version"], "1.5.0-1")
        self.assertEqual(fields["Architecture"], "arm")
        self.assertTrue(fields["Description"])
        self.assertTrue(fields["Maintainer"])
        self.assertIn("control", run("dpkg-deb", "-I", PACKAGE))

    def test_program_and_launcher_entry(self):
        listing = {}
        for line in run("dpkg-deb", "-c", PACKAGE).splitlines():
            mode, owner, *_rest, name = line.split()
            listing[name] = (mode, owner)
        self.assertEqual(listing["./opt/QtPalmtop/bin/romwright"], ("-rwxr-xr-x", "0/0"))
        self.assertIn("./opt/QtPalmtop/apps/Applications/romwright.desktop", listing)
        with tempfile.TemporaryDirectory() as out:
            run("dpkg-deb", "-x", PACKAGE, out)
            with open(os.path.join(out, "opt/QtPalmtop/apps/Applications/romwright.desktop")) as f:
                entry = f.read().splitlines()
            self.assertIn("Exec=romwright", entry)
            self.assertIn("Type=Application", entry)

    def test_reproducible(self):
        with tempfile.TemporaryDirectory() as out:
            again = os.path.join(out, "again.ipk")
            run(BUILD_IPK, again, *INPUTS)
            with open(PACKAGE, "rb") as a, open(again, "rb") as b:
                self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main()
