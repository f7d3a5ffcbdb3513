"""Whole attempts through romwright.exe's screens against FTP servers nobody
here wrote, from Debian (scripts/setup-real-ftp): IP Setting, then Update,
with the server on the handheld's address and port 4242, its home the
simulated handheld's device root, and the simulator's command bridge beside
it (the simulator's own FTP port shut). Each row ends with both files whole on
the server and the package installed by the bridge."""

import contextlib
import ipaddress
import os
import time
from collections import namedtuple

import pytest

from cmake import facts
from tests.support.build import PACKAGE, Build
from tests.support.pc_side import IMAGE, prepare_pc_folder, run_pc_side
from tests.support.real_ftp import DEFAULT_IDLE_S, RealFtpServer, free_addresses
from tests.support.simulator import COMMAND_OKAY, SimulatedHandheld
from tests.support.slow_link import SlowLink
from tests.support.waiting import UpdateFailed

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")

# Beside the simulators' (127.20.1.1 on) and with-real-ftp's (127.21.1.1 on).
FIRST_ADDRESS = ipaddress.ip_address("127.22.1.1")
# A handheld in use for a while, a slow docking link, and a strict server.
OWNER_FILES = 1000
SLOW_RATE = 5000
STRICT_IDLE_S = 10
COMPLETED = "step: Setup completed."

Row = namedtuple("Row", "server owner_files rate idle_s")
ROWS = {
    "proftpd": Row("proftpd", 0, 0, DEFAULT_IDLE_S),
    "proftpd_ls_R": Row("proftpd-ls-R", 0, 0, DEFAULT_IDLE_S),
    # Opens its data connections unbound: from 127.0.0.1, whatever the address it serves.
    "busybox_ftpd": Row("busybox", 0, 0, DEFAULT_IDLE_S),
    "vsftpd": Row("vsftpd", 0, 0, DEFAULT_IDLE_S),
    "pure_ftpd": Row("pure-ftpd", 0, 0, DEFAULT_IDLE_S),
    # Listing all of Documents would outlast the server's patience on this link.
    "vsftpd_full_folder_slow_link": Row("vsftpd", OWNER_FILES, SLOW_RATE, STRICT_IDLE_S),
}


def documents(root, name):
    return os.path.join(root, facts.REMOTE_FOLDER.lstrip("/"), name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.mark.parametrize("row", ROWS.values(), ids=ROWS.keys())
def test_a_whole_attempt_against_a_real_server_installs_the_package(tmp_path, row):
    built = Build()
    built.check()
    folder = str(tmp_path / "PC Updater")
    prepare_pc_folder(built, folder, "1.30")
    root = str(tmp_path / "handheld")
    # The handheld's address, and behind a slow link the server's own.
    addresses = free_addresses([facts.FTP_PORT, facts.BRIDGE_PORT], 2 if row.rate else 1,
                               first=FIRST_ADDRESS)
    handheld_addr, server_addr = addresses[0], addresses[-1]
    seen = []

    def say(line):
        seen.append((time.monotonic(), line.removeprefix("PC: ")))

    def since_update(upto=None):
        """Seconds from Update to the line upto, or to the last line."""
        pressed = next((at for at, line in seen if line == "update: pressed"), seen[-1][0])
        return next((at for at, line in seen if line == upto), seen[-1][0]) - pressed

    link = SlowLink(handheld_addr, server_addr, row.rate) if row.rate else contextlib.nullcontext()
    with open(tmp_path / "handheld.log", "wb") as log, \
            SimulatedHandheld(handheld_addr, root, ["ftp.listen=0", f"ftp.documents_files={row.owner_files}"],
                              log=log) as handheld, \
            RealFtpServer(row.server, root, server_addr, row.idle_s) as server, link:
        try:
            run_pc_side(built, folder, handheld_addr, str(tmp_path), say)
        except UpdateFailed as failed:
            took = since_update()
            pytest.fail(f"{failed}\n{took:.1f} s after Update; the server's log:\n{server.log()}")
        calls = handheld.get("bridge.calls").decode().splitlines()
        installed = handheld.get("installer.installed").decode().splitlines()

    lines = [line for _, line in seen]
    assert [line for line in lines if line.startswith("step: ")][-1] == COMPLETED, lines
    took = since_update(COMPLETED)
    print(f"{row}: {took:.1f} s from Update to {COMPLETED!r}")

    for name in (PACKAGE, IMAGE):
        sent, arrived = read(os.path.join(folder, name)), read(documents(root, name))
        assert len(arrived) == len(sent), f"{name}: {len(arrived)} bytes on the server, {len(sent)} sent"
        assert arrived == sent, f"{name} arrived changed"
    assert calls == [f"QPE/Package\tinstallPackage(QString)\t{facts.REMOTE_PACKAGE_PATH}",
                     f"QPE/System\texecute(QString)\t{facts.PROGRAM_NAME}"]
    answers = [line for line in read(tmp_path / "handheld.log").decode(errors="replace").splitlines()
               if " CALL " in line]
    assert len(answers) == 2 and all(line.endswith(": " + COMMAND_OKAY) for line in answers), answers
    assert len(installed) == 1 and PACKAGE.startswith("_".join(installed[0].split("\t")) + "_"), installed
    if row.owner_files:
        assert len(os.listdir(documents(root, ""))) >= row.owner_files + 2, "the owner's files are still there"
