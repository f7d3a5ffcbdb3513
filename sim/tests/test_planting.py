"""Nobody on the machine can plant a program in the simulated handheld and have
its bridge run it: each route is refused and the planted program never runs."""

import ftplib
import io
import os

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
