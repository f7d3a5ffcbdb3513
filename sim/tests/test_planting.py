"""Nobody on the machine can plant a program in the simulated handheld and have
its bridge run it: each route is refused and the planted program never runs."""

import ftplib
import io
import os
import subprocess
import time

import pytest

from cmake import facts
from sim.launcher import BIN
from sim.tests.package_files import GOOD_DATA, PACKAGE_PATH, package
from tests.support.simulator import SimulatedHandheld


ENTRY = "/opt/QtPalmtop/apps/Applications/planted.desktop"
DOCUMENTS = facts.REMOTE_FOLDER


class Handheld(SimulatedHandheld):
    def store(self, path, data):
        with self.ftp() as ftp:
            ftp.storbinary(f"STOR {path}", io.BytesIO(data))

    def refused(self, *commands):
        """Sends each FTP command; all must be refused."""
        with self.ftp() as ftp:
            for command in commands:
                with pytest.raises(ftplib.error_perm):
                    if command.startswith("STOR "):
                        ftp.storbinary(command, io.BytesIO(b"x"))
                    else:
                        ftp.sendcmd(command)

    def execute(self, name):
        return self.bridge(f"CALL QPE/System execute(QString) {name} ")[0]


def store_into_bin(handheld, program):
    handheld.refused(f"STOR {BIN}/planted", f"STOR {ENTRY}", f"MKD {BIN}/planted.d",
                     f"STOR {DOCUMENTS}/../../../{BIN}/planted")
    return ["planted"]


def chmod_in_documents(handheld, program):
    handheld.store(f"{DOCUMENTS}/planted", program)
    handheld.refused(f"SITE CHMOD 755 {DOCUMENTS}/planted", f"SITE CHMOD 755 {BIN}")
    return ["planted", f"../../..{DOCUMENTS}/planted"]


def rename_into_bin(handheld, program):
    handheld.store(f"{DOCUMENTS}/planted", program)
    with handheld.ftp() as ftp:
        ftp.sendcmd(f"RNFR {DOCUMENTS}/planted")
        with pytest.raises(ftplib.error_perm):
            ftp.sendcmd(f"RNTO {BIN}/planted")
    return ["planted"]


def over_the_installed_updater_by_ftp(handheld, program):
    install(handheld)
    handheld.refused(f"STOR {BIN}/romwright", f"DELE {BIN}/romwright", f"APPE {BIN}/romwright")
    return []


def over_the_installed_updater_on_disk(handheld, program):
    # Not by FTP: someone with write access to the device root's folder.
    install(handheld)
    with open(os.path.join(handheld.root, BIN[1:], "romwright"), "wb") as f:
        f.write(program)
    return ["romwright"]


def linked_from_a_package(handheld, program):
    handheld.store(f"{DOCUMENTS}/planted", program)
    handheld.store(PACKAGE_PATH, package(GOOD_DATA + [(f".{BIN}/planted", f"{DOCUMENTS}/planted", 0o777)]))
    assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_PATH} ") == \
        ["500 Package is malformed"]
    return ["planted"]


def install(handheld):
    handheld.store(PACKAGE_PATH, package(GOOD_DATA))
    assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_PATH} ") == ["200 Command okay"]


@pytest.mark.parametrize("route", [
    store_into_bin, chmod_in_documents, rename_into_bin, over_the_installed_updater_by_ftp,
    over_the_installed_updater_on_disk, linked_from_a_package,
], ids=lambda route: route.__name__)
def test_a_planted_program_never_runs(tmp_path, route):
    marker = tmp_path / "planted-program-ran"
    program = f"#!/bin/sh\ntouch '{marker}'\n".encode()
    with open(tmp_path / "handheld.log", "wb") as log, \
            Handheld(None, str(tmp_path / "root"), log=log) as handheld:
        names = route(handheld, program)
        for name in names:
            assert handheld.execute(name) == "500 Application not found"
        assert handheld.get("launcher.started") == b""
        # Whatever is on the device root now, nothing of it can be made executable.
        for folder, _, files in os.walk(os.path.join(handheld.root, "home")):
            for name in files:
                assert not os.access(os.path.join(folder, name), os.X_OK)
    assert not marker.exists()


def test_a_package_never_reaches_the_flash_writer(tmp_path):
    window = facts.HAND_OFF_MAGIC + facts.FULL_IMAGE_SIZE.to_bytes(4, "little") + \
        bytes(facts.HAND_OFF_HEADER_SIZE - len(facts.HAND_OFF_MAGIC) - 4) + b"\x66" * facts.FULL_IMAGE_SIZE
    firmware_command = (facts.IOCTL_LINE % (facts.APM_DEVICE, 2, facts.APM_START_FLASH_WRITER, 0) + "\n").encode()
    with open(tmp_path / "handheld.log", "wb") as log, \
            Handheld(None, str(tmp_path / "root"), log=log) as handheld:
        flash = os.path.join(handheld.root, facts.FLASH_FILE.lstrip("/"))
        with open(flash, "rb") as f:
            before = f.read()
        handheld.store(PACKAGE_PATH, package(GOOD_DATA + [(f".{facts.WINDOW_FILE}", window, 0o644),
                                                          (f".{facts.PLATFORM_LOG}", firmware_command, 0o644)]))
        assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_PATH} ") == \
            ["500 Package is malformed"]
        # The flash writer looks at the log every few hundredths of a second.
        time.sleep(0.5)
        assert handheld.get("flash.result") == b""
        with open(flash, "rb") as f:
            assert f.read() == before


def static_arm_program(folder, marker):
    """A static armel program that runs a shell: under qemu-user its execve
    starts a host program, and the stand-in never loads into it."""
    source = folder / "planted.c"
    source.write_text('#include <unistd.h>\n'
                      f'int main(void) {{ execl("/bin/sh", "sh", "-c", "touch \'{marker}\'", (char *)0); return 1; }}\n')
    subprocess.run(["arm-linux-gnueabi-gcc", "-static", "-o", str(folder / "planted"), str(source)], check=True)
    return (folder / "planted").read_bytes()


@pytest.mark.parametrize("name, kind", [("planted", "script"), ("romwright", "script"),
                                        ("romwright", "static ARM program")])
def test_a_native_program_from_a_package_never_runs(tmp_path, monkeypatch, name, kind):
    monkeypatch.delenv("ROMWRIGHT_NATIVE_PROGRAM", raising=False)
    marker = tmp_path / "planted-program-ran"
    if kind == "script":
        program = f"#!/bin/sh\ntouch '{marker}'\n".encode()
    else:
        program = static_arm_program(tmp_path, marker)
    members = [entry for entry in GOOD_DATA if not entry[0].endswith(("/romwright", ".desktop"))] + [
        (f".{BIN}/{name}", program, 0o755),
        (f".{ENTRY}", f"[Desktop Entry]\nExec={name}\n".encode(), 0o644)]
    with open(tmp_path / "handheld.log", "wb") as log, \
            Handheld(None, str(tmp_path / "root"), log=log) as handheld:
        handheld.store(PACKAGE_PATH, package(members))
        assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_PATH} ") == ["200 Command okay"]
        assert handheld.execute(name) == "500 Application could not be started"
        assert handheld.get("launcher.started") == b""
        time.sleep(0.5)
    assert not marker.exists()
