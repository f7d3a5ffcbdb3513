"""FTP servers that fall silent or list as other makes do, through
romwright.exe's screens with the program's own limits: the attempt ends in the
failed-copy message within its bound, the window answers throughout, nothing
is left on the handheld, and once the box shows the program holds no
connection and does no work."""

import os
import subprocess
import time

import pytest

from cmake import facts
from tests.support.build import PACKAGE, REPO, Build
from tests.support.pc_side import IMAGE, prepare_pc_folder, windows_path
from tests.e2e.test_failed_attempts import documents, program_processes
from tests.support.simulator import SimulatedHandheld

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")

COPY_FAILED = "message: Unable to copy files to the Tavrin. Make sure you have at least 17MB"
STALL_S = facts.FTP_STALL_LIMIT_MS / 1000
# The uploads, the clean-up's login and deletions on loopback, under Wine.
WORK_S = 15


def tcp_sockets(pid):
    """The TCP sockets (IPv4) that process pid holds open."""
    inodes = set()
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            inodes.add(row.split()[9])
    held = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:[") and target[8:-1] in inodes:
            held.append(target)
    return held


def processor_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


@pytest.mark.parametrize("switches, bound_s", [
    # A listing with an empty line at its end, in which the image is one byte short.
    (["ftp.listing_form=blank_line", f"ftp.short_listing={IMAGE}"], WORK_S),
    # All of the image arrives, then the session answers nothing more.
    ([f"ftp.silent_after={IMAGE}"], STALL_S + WORK_S),
], ids=["empty_line_listing", "silent_after_the_image"])
def test_a_hostile_server_ends_in_the_failed_copy_message_and_leaves_nothing(tmp_path, switches, bound_s):
    built = Build()
    built.check()
    folder = str(tmp_path / "PC Updater")
    prepare_pc_folder(built, folder, "1.30")
    root = str(tmp_path / "handheld")
    with SimulatedHandheld(None, root, ["ftp.sessions_per_address=1"] + switches) as handheld:
        exe = windows_path(os.path.join(folder, "romwright.exe"))
        driver = subprocess.Popen([os.path.join(REPO, "cmake", "wine-run"), built.driver, windows_path(folder),
                                   handheld.addr, windows_path(str(tmp_path))],
                                  env=dict(os.environ, ROMWRIGHT_BUILD_ROOT=built.root),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            seen = []
            for line in driver.stdout:
                seen.append((time.monotonic(), line.rstrip("\n")))
                if line.startswith(("message: ", "FAILED: ")):
                    break
            lines = [line for _, line in seen]
            assert lines[-1].startswith(COPY_FAILED), lines
            assert lines[-2].startswith("window: answered within"), lines
            took = seen[-1][0] - next(at for at, line in seen if line == "update: pressed")
            print(f"the failed-copy message {took:.1f} s after Update; {lines[-2]}")
            assert took < bound_s, f"{took:.1f} s"

            # The box still shows: nothing of the attempt is left open or running.
            pids = program_processes(exe)
            assert pids, "romwright.exe shows its box"
            assert [s for pid in pids for s in tcp_sockets(pid)] == []
            before = sum(processor_ticks(pid) for pid in pids)
            time.sleep(2)
            assert sum(processor_ticks(pid) for pid in pids) - before <= 10, "romwright.exe works on behind its box"
        finally:
            driver.stdin.close()
            driver.wait()
        for name in (PACKAGE, IMAGE):
            assert not os.path.exists(documents(root, name)), f"{name} is left on the handheld"
