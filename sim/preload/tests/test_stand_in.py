"""The stand-in for the handheld's kernel, seen from a program under qemu-arm
started as the launcher starts the handheld's own: the windows at the
handheld's addresses, the device root's files, shell commands and ioctls
recorded and never run, and no start at all without the windows.

Run by ctest (kernel_stand_in_test, handheld build), which names the files.
"""

import os
import subprocess

import pytest

from cmake import facts
from sim import launcher
from sim.device_root import APM, FLASH, PLATFORM_LOG, WINDOW, WINDOW_SIZE, DeviceRoot


STAND_IN = os.environ.get("ROMWRIGHT_STAND_IN", "")
PROBE = os.environ.get("ROMWRIGHT_STAND_IN_PROBE", "")
SYSROOT = os.environ.get("ROMWRIGHT_ARMEL_SYSROOT", "")

pytestmark = pytest.mark.skipif(not (STAND_IN and PROBE and SYSROOT), reason="run through ctest kernel_stand_in_test")


def run_probe(root, shell_witness, environment_root=True):
    command, cpu = launcher.start_command(PROBE, SYSROOT, STAND_IN)
    assert cpu == "pxa255"
    env = {k: v for k, v in os.environ.items() if k != "ROMWRIGHT_DEVICE_ROOT"}
    if environment_root:
        env["ROMWRIGHT_DEVICE_ROOT"] = root.path
    return subprocess.run(command + [shell_witness], env=env, capture_output=True, text=True, timeout=60)


@pytest.fixture
def root(tmp_path):
    device = DeviceRoot(str(tmp_path / "root"))
    device.lay_out()
    return device


def test_serves_the_handheld_from_the_device_root(root, tmp_path):
    witness = tmp_path / "the-shell-ran"
    result = run_probe(root, str(witness))
    assert result.returncode == 0, result.stderr
    with open(root.file(APM)) as f:
        apm = f.read()
    assert result.stdout == "record " + facts.RECORD_TAG.decode() + "\napm " + apm
    window = root.read_window()
    assert (window[0], window[WINDOW_SIZE - 1]) == (0xA5, 0x5A)
    with open(root.file(PLATFORM_LOG)) as f:
        assert f.read() == (f"system touch {witness}\n"
                            "ioctl /dev/apm_bios flags=0x802 request=0x4132 arg=0\n"
                            "access /proc/apm\n")
    assert not witness.exists()


def link_out(root, relative, outside, content):
    """Puts a link leading out of the device root in place of a file there."""
    outside.write_bytes(content)
    os.remove(root.file(relative))
    os.symlink(outside, root.file(relative))


def spoil(root, how, outside):
    if how == "short flash":
        with open(root.file(FLASH), "r+b") as f:
            f.truncate(0x1000)
    elif how == "no window":
        os.remove(root.file(WINDOW))
    elif how == "window links out":
        link_out(root, WINDOW, outside, bytes(WINDOW_SIZE))
    elif how == "window is a second name of a file outside":
        outside.write_bytes(bytes(WINDOW_SIZE))
        os.remove(root.file(WINDOW))
        os.link(outside, root.file(WINDOW))
    elif how == "flash is a FIFO":
        os.remove(root.file(FLASH))
        os.mkfifo(root.file(FLASH))


@pytest.mark.parametrize("how, environment_root, message", [
    ("short flash", True, "cannot map"),
    ("no window", True, "cannot map"),
    ("window links out", True, "cannot map"),
    ("window is a second name of a file outside", True, "cannot map"),
    ("flash is a FIFO", True, "cannot map"),  # a blocking open would hold the start for ever
    ("", False, "names no device root"),
])
def test_no_start_without_the_windows(root, tmp_path, how, environment_root, message):
    outside = tmp_path / "outside"
    spoil(root, how, outside)
    witness = tmp_path / "the-shell-ran"
    result = run_probe(root, str(witness), environment_root)
    assert result.returncode == 70
    assert "handheld stand-in: " in result.stderr and message in result.stderr
    assert result.stdout == "" and not witness.exists()
    if outside.exists():
        assert outside.read_bytes() == bytes(WINDOW_SIZE)


# As on the host platform: a link in the device root that leads out of it is
# refused, for reading (the APM status) and for writing (the platform log).
def test_links_out_of_the_root_are_refused(root, tmp_path):
    outside_apm, outside_log = tmp_path / "apm", tmp_path / "log"
    link_out(root, APM, outside_apm, b"1.16 1.2 0x03 0x01 0x00 0x01 100% -1 ?\n")
    with open(root.file(PLATFORM_LOG), "w"):
        pass
    link_out(root, PLATFORM_LOG, outside_log, b"")
    result = run_probe(root, str(tmp_path / "the-shell-ran"))
    assert result.returncode == 0, result.stderr
    assert result.stdout == "record " + facts.RECORD_TAG.decode() + "\napm "
    assert outside_log.read_bytes() == b""
