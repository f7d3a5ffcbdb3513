#!/usr/bin/python3
"""Checks the built updater package with Debian's own tools.

    package_test.py PACKAGE BUILD_IPK STRIP QT_VERSION PROGRAM DESKTOP CONTROL VERSION NAME EPOCH

With ROMWRIGHT_PACKAGE_SHIPS set (the handheld build) the program inside must
also be the handheld's own.
"""

import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest

# The repository, not this folder, is where imports start.
sys.path[0] = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")

from cmake.facts import PACKAGE_FILE_NAME, PACKAGE_NAME, PACKAGE_VERSION, PLATFORM_LOG  # noqa: E402

PACKAGE, BUILD_IPK, *INPUTS = sys.argv[1:11]
del sys.argv[1:11]
QT_VERSION = INPUTS[1]
EPOCH = int(INPUTS[7])
SHIPS = bool(os.environ.get("ROMWRIGHT_PACKAGE_SHIPS"))
ELF_MACHINE_ARM = 40


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def control_fields():
    fields = {}
    for line in run("dpkg-deb", "-f", PACKAGE).splitlines():
        if not line.startswith(" "):
            key, _, value = line.partition(": ")
            fields[key] = value
    return fields


def packed_program(out):
    run("dpkg-deb", "-x", PACKAGE, out)
    with open(os.path.join(out, "opt/QtPalmtop/bin/romwright"), "rb") as f:
        return f.read()


class PackageTest(unittest.TestCase):
    def test_file_name(self):
        self.assertEqual(os.path.basename(PACKAGE), PACKAGE_FILE_NAME)

    def test_members_in_installer_order(self):
        self.assertEqual(run("ar", "t", PACKAGE).split(), ["debian-binary", "control.tar.gz", "data.tar.gz"])
        self.assertEqual(run("ar", "p", PACKAGE, "debian-binary"), "2.0\n")

    def test_control_data(self):
        fields = control_fields()
        self.assertEqual(fields["Package"], PACKAGE_NAME)
        self.assertEqual(fields["Version"], PACKAGE_VERSION)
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

    def test_depends_on_the_qt_libraries_the_program_needs(self):
        with tempfile.TemporaryDirectory() as out:
            packed_program(out)
            dynamic = run("readelf", "-d", os.path.join(out, "opt/QtPalmtop/bin/romwright"))
        needed = sorted(re.findall(r"\(NEEDED\).*\[libQt6(\w+)\.so\.6\]", dynamic))
        self.assertIn("Widgets", needed)
        self.assertEqual(control_fields()["Depends"],
                         ", ".join(f"libqt6{name.lower()}6 (>= {QT_VERSION})" for name in needed))

    @unittest.skipUnless(SHIPS, "the handheld build's package")
    def test_program_is_the_handhelds_own(self):
        with tempfile.TemporaryDirectory() as out:
            program = packed_program(out)
            symbols = run("readelf", "-S", os.path.join(out, "opt/QtPalmtop/bin/romwright"))
        self.assertEqual(program[:4], b"\x7fELF")
        self.assertEqual(program[4], 1, "32-bit")
        self.assertEqual(int.from_bytes(program[18:20], "little"), ELF_MACHINE_ARM)
        # The handheld platform: literal windows, no device root of a simulator.
        self.assertNotIn(b"ROMWRIGHT_DEVICE_ROOT", program)
        self.assertNotIn(PLATFORM_LOG.lstrip("/").encode(), program)
        # Stripped with the ARM strip.
        self.assertNotIn(".symtab", symbols)

    def test_folders_modes_and_times_fixed(self):
        for member in ("control.tar.gz", "data.tar.gz"):
            with tempfile.TemporaryDirectory() as out:
                run("ar", "x", "--output", out, PACKAGE, member)
                with tarfile.open(os.path.join(out, member)) as tar:
                    entries = tar.getmembers()
            for entry in entries:
                self.assertEqual(entry.mtime, EPOCH, entry.name)
                self.assertEqual((entry.uid, entry.gid), (0, 0), entry.name)
                if entry.isdir():
                    self.assertEqual(entry.mode, 0o755, f"{member}: {entry.name}")

    def test_installed_size_counts_files_not_folders(self):
        with tempfile.TemporaryDirectory() as out:
            run("dpkg-deb", "-x", PACKAGE, out)
            kib = 0
            for folder, dirs, files in os.walk(out):
                kib += len(dirs)
                kib += sum(-(-os.path.getsize(os.path.join(folder, name)) // 1024) for name in files)
        self.assertEqual(control_fields()["Installed-Size"], str(kib))

    def test_same_bytes_under_any_umask_and_temporary_folder(self):
        with tempfile.TemporaryDirectory() as out:
            again = os.path.join(out, "again.ipk")
            scratch = os.path.join(out, "scratch")
            os.mkdir(scratch)
            subprocess.run([BUILD_IPK, again, *INPUTS], check=True, env=dict(os.environ, TMPDIR=scratch),
                           preexec_fn=lambda: os.umask(0o077))
            with open(PACKAGE, "rb") as a, open(again, "rb") as b:
                self.assertEqual(a.read(), b.read())

if __name__ == "__main__":
    unittest.main()
