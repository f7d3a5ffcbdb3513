"""The package installer, the launcher's lookup and the flash writer, in process."""

import os

import pytest

from cmake import facts
from sim import flash_writer
from sim import launcher
from sim import package_installer
from sim.commands import COMMAND_OKAY, CommandTable
from sim.device_root import DOCUMENTS, FLASH_SIZE, PLATFORM_LOG, WINDOW, DeviceRoot
from sim.switchboard import Switchboard
from sim.tests.package_files import (GOOD_DATA, INSTALLED, PACKAGE_PATH, corrupt_compression, package,
                                     package_with_data, sparse_package, targz)
from tests.support.waiting import wait_for


@pytest.fixture
def device(tmp_path):
    board, commands, root = Switchboard(), CommandTable(), DeviceRoot(str(tmp_path / "root"))
    root.lay_out()
    services = [package_installer.Service(board, commands, root, "127.0.5.9"),
                launcher.Service(board, commands, root, "127.0.5.9", native_program=str(tmp_path / "build" / "romwright"))]
    yield board, commands, root
    for s in services:
        s.stop()


def native_updater(tmp_path, script):
    """A package's members with the script as its updater; the script is also the
    build's own program the launcher runs in place of a native one from a package."""
    build = tmp_path / "build"
    build.mkdir()
    (build / "romwright").write_bytes(script)
    (build / "romwright").chmod(0o755)
    return [entry if not entry[0].endswith("/romwright") else (entry[0], script, 0o755) for entry in GOOD_DATA]


def put(root, path, data):
    with open(root.resolve(path), "wb") as f:
        f.write(data)


def install(commands, path=PACKAGE_PATH):
    return commands.dispatch("QPE/Package", "installPackage(QString)", path)


@pytest.mark.parametrize("form", ["tar", "ar"])
def test_installs_a_package_and_records_it_again_over_itself(device, form):
    board, commands, root = device
    put(root, PACKAGE_PATH, package(GOOD_DATA, form=form))
    assert [install(commands), install(commands)] == [COMMAND_OKAY, COMMAND_OKAY]
    program = root.resolve("/opt/QtPalmtop/bin/romwright")
    assert os.access(program, os.X_OK) and root.installed.holds(program)
    assert board.get("installer.installed") == INSTALLED * 2
    with open(root.resolve(f"/usr/lib/ipkg/info/{facts.PACKAGE_NAME}.list")) as f:
        assert "/opt/QtPalmtop/bin/romwright\n" in f.read()
    leftovers = [n for _, _, names in os.walk(root.path) for n in names if n.startswith(".installing-")]
    assert leftovers == []


@pytest.mark.parametrize("path, answer", [
    (f"/{DOCUMENTS}/missing.ipk", package_installer.NOT_FOUND),
    (f"/{DOCUMENTS}/../../../etc/passwd", package_installer.REFUSED),
    (f"/tmp/{facts.PACKAGE_FILE_NAME}", package_installer.REFUSED),
    (PACKAGE_PATH.lstrip("/"), package_installer.REFUSED),
    (f"/{DOCUMENTS}", package_installer.REFUSED),
])
def test_refuses_what_is_not_a_package_in_documents(device, path, answer):
    _, commands, root = device
    put(root, PACKAGE_PATH, package(GOOD_DATA))
    assert install(commands, path) == answer


MALFORMED, TOO_LARGE = package_installer.MALFORMED, package_installer.TOO_LARGE
LIMIT = 1 << 20


@pytest.mark.parametrize("data, answer", [
    (b"", MALFORMED),
    (b"not an archive at all", MALFORMED),
    (package(GOOD_DATA)[:-100], MALFORMED),
    (package(GOOD_DATA, names=("debian-binary", "data.tar.gz", "control.tar.gz")), MALFORMED),
    (package(GOOD_DATA, control=f"Version: {facts.PACKAGE_VERSION}\n".encode()), MALFORMED),
    (package(GOOD_DATA + [("./../escaped", b"x", 0o644)]), MALFORMED),
    (package(GOOD_DATA + [("/etc/absolute", b"x", 0o644)]), MALFORMED),
    (package(GOOD_DATA + [("./opt/QtPalmtop/bin/sh", "/bin/sh", 0o777)]), MALFORMED),
    (package_with_data(corrupt_compression(targz(GOOD_DATA))), MALFORMED),
    (package(GOOD_DATA + [("./opt/QtPalmtop/bin/a\0b", b"x", 0o755)]), MALFORMED),
    (package(GOOD_DATA, control=b"Package: qpe\0x\nVersion: 1\nArchitecture: arm\n"), MALFORMED),
    (package(GOOD_DATA + [("./opt/big", bytes(LIMIT + 1), 0o644)]), TOO_LARGE),
    (package(GOOD_DATA + [(f"./opt/{i}", b"", 0o644) for i in range(LIMIT // 512)]), TOO_LARGE),
    (package(GOOD_DATA + [(f"./{DOCUMENTS}", b"x", 0o644)]), package_installer.NOT_INSTALLED),
    (package(GOOD_DATA + [("./opt/QtPalmtop/bin/romwright", None, 0o755)]), MALFORMED),
    (package(GOOD_DATA + [("./opt/QtPalmtop/bin/romwright/x", b"x", 0o644)]), MALFORMED),
    (package(GOOD_DATA + [(f"./{PLATFORM_LOG}", b"x\n", 0o644)]), MALFORMED),
    (package(GOOD_DATA + [(f"./{WINDOW}", b"x", 0o644)]), MALFORMED),
    (package(GOOD_DATA + [("./opt/../firmware", None, 0o755)]), MALFORMED),
    (package(GOOD_DATA, names=("debian-binary", "data.tar.gz", "control.tar.gz"), form="tar"), MALFORMED),
    (package(GOOD_DATA + [("./opt/big", bytes(LIMIT + 1), 0o644)], form="tar"), TOO_LARGE),
    (targz([("./debian-binary", b"2.0\n", 0o644), ("./control.tar.gz", None, 0o755)]), MALFORMED),
    (package(GOOD_DATA + [("./opt/QtPalmtop/bin/\udcff", b"x", 0o755)]), MALFORMED),
], ids=["empty", "garbage", "cut short", "members out of order", "no package name",
        "member leaves the root", "absolute member", "link member", "corrupt compressed data",
        "NUL in a member name", "NUL in the package name", "unpacks past the limit",
        "headers past the limit", "a folder in the way", "a file and a folder of one name",
        "a member below a file", "the platform log", "the hand-off window", "the firmware folder",
        "tar form, members out of order", "tar form, unpacks past the limit", "tar form, a folder as member",
        "a member name not UTF-8"])
def test_bad_packages_install_nothing(device, data, answer):
    board, commands, root = device
    board.set("installer.unpack_limit", str(LIMIT))
    put(root, PACKAGE_PATH, data)
    assert install(commands) == answer
    assert not os.path.exists(root.resolve("/opt"))
    assert not os.path.exists(os.path.join(os.path.dirname(root.path), "escaped"))
    assert not os.path.exists(root.resolve(package_installer.INFO_FOLDER))
    assert board.get("installer.installed") == b""
    assert root.installed.holds(root.resolve("/opt/QtPalmtop/bin/romwright")) is False


@pytest.mark.parametrize("tar_format", ["gnu", "pax"])
def test_a_sparse_member_is_refused_before_it_unpacks(device, tmp_path, tar_format):
    board, commands, root = device
    board.set("installer.unpack_limit", str(LIMIT))
    data = sparse_package(str(tmp_path / "package"), 4 * LIMIT, tar_format)
    assert len(data) < LIMIT // 100, "the hole is stored in a few bytes"
    put(root, PACKAGE_PATH, data)
    assert install(commands) == MALFORMED
    assert not os.path.exists(root.resolve("/opt"))
    assert board.get("installer.installed") == b""


def test_launcher_knows_only_installed_applications(device):
    _, commands, root = device
    execute = lambda name: commands.dispatch("QPE/System", "execute(QString)", name)  # noqa: E731
    assert execute("romwright") == launcher.UNKNOWN_APPLICATION
    put(root, PACKAGE_PATH, package(GOOD_DATA))
    install(commands)
    for name in ("../bin/romwright", "sh", ""):
        assert execute(name) == launcher.UNKNOWN_APPLICATION


def block(magic=flash_writer.MAGIC, length=FLASH_SIZE, fill=0x5A):
    return magic + length.to_bytes(4, "little") + bytes(12) + bytes([fill]) * FLASH_SIZE


@pytest.mark.parametrize("window, reason", [
    (block(), None),
    (block(magic=flash_writer.MAGIC[:-1] + b"1"), "bad magic"),
    (block(length=0x00F40000), "length 0x00f40000"),
    (block()[:-1], "window too short"),
], ids=["good", "bad magic", "short length", "short window"])
def test_flash_writer_judges_the_block(window, reason):
    data, why = flash_writer.judge_block(window)
    assert why == reason
    assert (data == bytes([0x5A]) * FLASH_SIZE) if reason is None else data is None


def test_flash_writer_rewrites_only_on_the_firmware_command(tmp_path):
    board, root = Switchboard(), DeviceRoot(str(tmp_path))
    root.lay_out()
    writer = flash_writer.Service(board, CommandTable(), root, "127.0.5.9")
    writer.start()
    try:
        with open(root.file(WINDOW), "wb") as f:
            f.write(block(magic=b"wrong magic 0000"))
        log = root.file(PLATFORM_LOG)
        with open(log, "a") as f:
            f.write("ioctl /dev/fb0 flags=0x2 request=0x4611 arg=3\n")
            f.write("ioctl /dev/apm_bios flags=0x802 request=0x4132 arg=0\n")
        wait_for(lambda: board.get("flash.result"), "the flash writer", 10, 0.02)
        assert board.get("flash.result") == b"refused: bad magic\n"
        assert root.firmware_model_code() == 2

        with open(root.file(WINDOW), "wb") as f:
            f.write(block())
        with open(log, "a") as f:
            f.write("ioctl /dev/apm_bios flags=0x802 request=0x4132 arg=0\n")
        wait_for(lambda: board.get("flash.result").count(b"\n") == 2, "the second hand-off", 10, 0.02)
        assert board.get("flash.result") == b"refused: bad magic\nwritten\n"
        assert root.read_flash() == bytes([0x5A]) * FLASH_SIZE
    finally:
        writer.stop()


def test_launcher_starts_the_program_offscreen_on_the_device_root(device, tmp_path):
    board, commands, root = device
    report = "/tmp/started"
    script = (b"#!/bin/sh\n"
              b"echo \"$ROMWRIGHT_DEVICE_ROOT $QT_QPA_PLATFORM $(cat \"$ROMWRIGHT_DEVICE_ROOT/proc/apm\")\""
              b" > \"$ROMWRIGHT_DEVICE_ROOT" + report.encode() + b"\"\n")
    data = native_updater(tmp_path, script)
    os.makedirs(root.resolve("/tmp"))
    put(root, PACKAGE_PATH, package(data))
    assert install(commands) == COMMAND_OKAY
    board.set("device.ac_line", "0")
    board.set("device.model_code", "3")
    assert commands.dispatch("QPE/System", "execute(QString)", "romwright") == COMMAND_OKAY
    wait_for(lambda: board.get("launcher.exited") == b"romwright\t0\n", "the program to end", 10, 0.02)
    with open(root.resolve(report)) as f:
        path, platform, *apm = f.read().split()
    assert (path, platform, apm[3]) == (root.path, "offscreen", "0x00")
    assert root.firmware_model_code() == 3


def test_a_second_execute_while_it_runs_starts_no_second_copy(device, tmp_path):
    board, commands, root = device
    # Runs until the test lets it end.
    script = b"#!/bin/sh\nwhile [ ! -e \"$ROMWRIGHT_DEVICE_ROOT/end\" ]; do sleep 0.05; done\n"
    data = native_updater(tmp_path, script)
    put(root, PACKAGE_PATH, package(data))
    assert install(commands) == COMMAND_OKAY
    execute = lambda: commands.dispatch("QPE/System", "execute(QString)", "romwright")  # noqa: E731
    assert [execute(), execute()] == [COMMAND_OKAY, COMMAND_OKAY]
    assert board.get("launcher.started").count(b"\n") == 1

    open(root.file("end"), "w").close()
    wait_for(lambda: board.get("launcher.exited") == b"romwright\t0\n", "the program to end", 10, 0.02)
    assert execute() == COMMAND_OKAY
    assert board.get("launcher.started").count(b"\n") == 2


def test_the_builds_own_program_runs_in_place_of_a_native_one_from_a_package(device, tmp_path):
    board, commands, root = device
    native_updater(tmp_path, b"#!/bin/sh\ntouch \"$ROMWRIGHT_DEVICE_ROOT/build-ran\"\n")
    packaged = b"#!/bin/sh\ntouch \"$ROMWRIGHT_DEVICE_ROOT/package-ran\"\n"
    data = [entry if not entry[0].endswith("/romwright") else (entry[0], packaged, 0o755) for entry in GOOD_DATA]
    put(root, PACKAGE_PATH, package(data))
    assert install(commands) == COMMAND_OKAY
    assert commands.dispatch("QPE/System", "execute(QString)", "romwright") == COMMAND_OKAY
    wait_for(lambda: board.get("launcher.exited") == b"romwright\t0\n", "the program to end", 10, 0.02)
    assert os.path.exists(root.file("build-ran")) and not os.path.exists(root.file("package-ran"))


ELF_ARM = b"\x7fELF\x01\x01\x01" + bytes(11) + (40).to_bytes(2, "little")
ELF_X86_64 = b"\x7fELF\x02\x01\x01" + bytes(11) + (62).to_bytes(2, "little")


@pytest.mark.parametrize("header, emulated", [
    (ELF_ARM, True),
    (ELF_X86_64, False),
    (b"#!/bin/sh\n", False),
], ids=["ARM program", "host program", "script"])
def test_launcher_runs_arm_programs_on_an_emulated_xscale(tmp_path, header, emulated):
    program = tmp_path / "romwright"
    program.write_bytes(header + bytes(64))
    command, cpu = launcher.start_command(str(program), "/sysroot", "/stand-in.so")
    if emulated:
        assert (command, cpu) == (["qemu-arm", "-cpu", "pxa255", "-L", "/sysroot", "-E", "LD_PRELOAD=/stand-in.so",
                                   str(program)], "pxa255")
    else:
        assert (command, cpu) == ([str(program)], "host")


@pytest.mark.parametrize("stand_in, named, why", [
    ("absent.so", True, "no stand-in for the handheld's kernel"),
    ("stand-in.so", False, "an ARM program that is not one of the project's own package"),
], ids=["without the stand-in", "not the project's own build"])
def test_launcher_starts_an_arm_program_only_when_it_is_ours_and_the_stand_in_is_there(tmp_path, stand_in, named,
                                                                                        why):
    (tmp_path / "stand-in.so").write_bytes(b"")
    ours = [entry if not entry[0].endswith("/romwright") else (entry[0], ELF_ARM + bytes(64), 0o755)
            for entry in GOOD_DATA]
    (tmp_path / "ours.ipk").write_bytes(package(ours))
    installed = ours if named else [entry if not entry[0].endswith("/romwright") else
                                    (entry[0], ELF_ARM + bytes(65), 0o755) for entry in GOOD_DATA]
    board, commands, root = Switchboard(), CommandTable(), DeviceRoot(str(tmp_path / "root"))
    root.lay_out()
    package_installer.Service(board, commands, root, "127.0.5.9")
    launcher.Service(board, commands, root, "127.0.5.9", arm_package=str(tmp_path / "ours.ipk"),
                     stand_in=str(tmp_path / stand_in), sysroot=str(tmp_path))
    put(root, PACKAGE_PATH, package(installed))
    assert install(commands) == COMMAND_OKAY
    assert commands.dispatch("QPE/System", "execute(QString)", "romwright") == launcher.START_FAILED
    assert board.get("launcher.started") == b""
    with open(root.resolve("/var/log/romwright.log")) as f:
        assert f"not started: {why}" in f.read()


def test_no_setting_names_code_for_the_launcher_to_run(device):
    board, _, _ = device
    assert [s.name for s in board.settings() if s.name.startswith("launcher.")] == ["launcher.display"]
