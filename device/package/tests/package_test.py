"""Checks the built updater package in the form the handheld's installer of
its era reads: a gzipped tar of ./debian-binary, ./control.tar.gz and
./data.tar.gz, in that order.

Run by ctest (device_package_test), which names the build's files:
ROMWRIGHT_PACKAGE (the .ipk), ROMWRIGHT_BUILD_IPK (its packer) and
ROMWRIGHT_PACKAGE_INPUTS (the packer's inputs, as the build gave them: strip,
Qt version, program, launcher entry, icon, control, version, name, epoch,
program folder, entry folder, picture folder). With ROMWRIGHT_PACKAGE_SHIPS set
(the handheld build) the program inside must also be the handheld's own.
"""

import io
import os
import re
import subprocess
import tarfile
import tempfile

import pytest

from cmake import facts
from cmake.facts import PACKAGE_FILE_NAME, PACKAGE_NAME, PACKAGE_VERSION, PLATFORM_LOG

PACKAGE = os.environ.get("ROMWRIGHT_PACKAGE", "")
BUILD_IPK = os.environ.get("ROMWRIGHT_BUILD_IPK", "")
INPUTS = os.environ.get("ROMWRIGHT_PACKAGE_INPUTS", "").split()
INPUT_COUNT = 12
pytestmark = pytest.mark.skipif(not (PACKAGE and BUILD_IPK and len(INPUTS) == INPUT_COUNT),
                                reason="run through ctest device_package_test")
QT_VERSION = INPUTS[1] if len(INPUTS) == INPUT_COUNT else None
EPOCH = int(INPUTS[8]) if len(INPUTS) == INPUT_COUNT else None
SHIPS = bool(os.environ.get("ROMWRIGHT_PACKAGE_SHIPS"))
ELF_MACHINE_ARM = 40
PROGRAM = f"{facts.PROGRAM_FOLDER}/{facts.PROGRAM_NAME}"
ENTRY = f"{facts.LAUNCHER_ENTRIES}/{facts.LAUNCHER_CATEGORY}/{facts.PROGRAM_NAME}.desktop"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def outer_member(name):
    return run("tar", "-xzOf", PACKAGE, "./" + name)


def archive(name):
    return tarfile.open(fileobj=io.BytesIO(outer_member(name)), mode="r:gz")


def control_fields():
    with archive("control.tar.gz") as control:
        text = control.extractfile("./control").read().decode()
    return dict(line.split(": ", 1) for line in text.splitlines() if not line.startswith(" "))


def data_file(path):
    with archive("data.tar.gz") as data:
        return data.extractfile("." + path).read()


class TestPackage:
    def test_file_name(self):
        assert os.path.basename(PACKAGE) == PACKAGE_FILE_NAME

    def test_outer_form_is_a_gzipped_tar_of_three_members_in_installer_order(self):
        with open(PACKAGE, "rb") as f:
            assert f.read(2) == b"\x1f\x8b"
        listing = run("tar", "-tzvf", PACKAGE).decode().splitlines()
        assert [line.split()[-1] for line in listing] == ["./debian-binary", "./control.tar.gz", "./data.tar.gz"]
        assert all(line.startswith("-rw-r--r-- 0/0 ") for line in listing), listing
        assert outer_member("debian-binary") == b"2.0\n"

    def test_control_data(self):
        fields = control_fields()
        assert fields["Package"] == PACKAGE_NAME
        assert fields["Version"] == PACKAGE_VERSION
        assert fields["Architecture"] == "arm"
        assert fields["Description"]
        assert fields["Maintainer"]

    def test_program_entry_and_icon_where_the_launcher_looks(self):
        with archive("data.tar.gz") as data:
            listing = {m.name: m for m in data.getmembers()}
        assert listing["." + PROGRAM].mode == 0o755
        entry = data_file(ENTRY).decode().splitlines()
        assert f"Exec={facts.PROGRAM_NAME}" in entry
        assert "Type=Application" in entry
        (icon,) = [line[len("Icon="):] for line in entry if line.startswith("Icon=")]
        picture = data_file(f"{facts.PICTURE_FOLDER}/{icon}.png")
        assert picture[:8] == b"\x89PNG\r\n\x1a\n"
        width, height = int.from_bytes(picture[16:20], "big"), int.from_bytes(picture[20:24], "big")
        assert (width, height) == (facts.ICON_SIZE, facts.ICON_SIZE)
        assert listing[f".{facts.PICTURE_FOLDER}/{icon}.png"].mode == 0o644

    def test_depends_on_the_qt_libraries_the_program_needs(self):
        with tempfile.NamedTemporaryFile() as program:
            program.write(data_file(PROGRAM))
            program.flush()
            dynamic = run("readelf", "-d", program.name).decode()
        needed = sorted(re.findall(r"\(NEEDED\).*\[libQt6(\w+)\.so\.6\]", dynamic))
        assert "Widgets" in needed
        assert control_fields()["Depends"] == ", ".join(f"libqt6{name.lower()}6 (>= {QT_VERSION})" for name in needed)

    @pytest.mark.skipif(not SHIPS, reason="the handheld build's package")
    def test_program_is_the_handhelds_own(self):
        program = data_file(PROGRAM)
        with tempfile.NamedTemporaryFile() as f:
            f.write(program)
            f.flush()
            sections = run("readelf", "-S", f.name).decode()
        assert program[:4] == b"\x7fELF"
        assert program[4] == 1, "32-bit"
        assert int.from_bytes(program[18:20], "little") == ELF_MACHINE_ARM
        # The handheld platform: literal windows, no device root of a simulator.
        assert b"ROMWRIGHT_DEVICE_ROOT" not in program
        assert PLATFORM_LOG.lstrip("/").encode() not in program
        # Stripped with the ARM strip.
        assert ".symtab" not in sections

    def test_folders_modes_and_times_fixed(self):
        with tarfile.open(PACKAGE, mode="r:gz") as outer:
            entries = [("outer", m) for m in outer.getmembers()]
        for member in ("control.tar.gz", "data.tar.gz"):
            with archive(member) as inner:
                entries += [(member, m) for m in inner.getmembers()]
        for where, entry in entries:
            assert entry.mtime == EPOCH, f"{where}: {entry.name}"
            assert (entry.uid, entry.gid) == (0, 0), f"{where}: {entry.name}"
            if entry.isdir():
                assert entry.mode == 0o755, f"{where}: {entry.name}"

    def test_installed_size_is_the_files_bytes(self):
        # The era's installer reads the field in bytes and rounds it up to
        # 1 KiB blocks to compare with the free space.
        with archive("data.tar.gz") as data:
            size = sum(m.size for m in data.getmembers() if m.isfile())
        assert control_fields()["Installed-Size"] == str(size)

    def test_same_bytes_under_any_umask_and_temporary_folder(self):
        with tempfile.TemporaryDirectory() as out:
            again = os.path.join(out, "again.ipk")
            scratch = os.path.join(out, "scratch")
            os.mkdir(scratch)
            subprocess.run([BUILD_IPK, again, *INPUTS], check=True, env=dict(os.environ, TMPDIR=scratch),
                           preexec_fn=lambda: os.umask(0o077))
            with open(PACKAGE, "rb") as a, open(again, "rb") as b:
                assert a.read() == b.read()
