"""romwright-pc as an owner runs it: its help, its refusals, and an update
against the simulated handheld, each ending with the exit status of its step.

The program comes from ROMWRIGHT_PC_PROGRAM (the native builds' ctest names
it), run through ROMWRIGHT_PC_EMULATOR where it is one of another CPU.
"""

import os
import pty
import select
import shutil
import signal
import struct
import subprocess

import pytest

from cmake import facts
from tests.support.simulator import SimulatedHandheld
from tests.support.waiting import wait_for

PROGRAM = os.environ.get("ROMWRIGHT_PC_PROGRAM", "")
EMULATOR = os.environ.get("ROMWRIGHT_PC_EMULATOR", "").split(";") if os.environ.get("ROMWRIGHT_PC_EMULATOR") else []

pytestmark = pytest.mark.skipif(not PROGRAM, reason="ROMWRIGHT_PC_PROGRAM names no romwright-pc")


def image_bytes(version):
    """A whole update image whose record carries version."""
    data = bytearray(facts.FULL_IMAGE_SIZE)
    at = facts.RECORD_OFFSET
    data[at:at + len(facts.RECORD_TAG)] = facts.RECORD_TAG
    struct.pack_into("<H", data, at + facts.RECORD_VERSION_FIELD, version)
    return bytes(data)


@pytest.fixture
def unpacked(tmp_path):
    """A folder as the release zip unpacks: the program beside both files."""
    program = tmp_path / "romwright-pc"
    shutil.copy(PROGRAM, program)
    (tmp_path / facts.PACKAGE_FILE_NAME).write_bytes(b"package " * 1000)
    (tmp_path / facts.IMAGE_FILE_NAME).write_bytes(image_bytes(0x0130))
    return tmp_path


def run(program, *arguments, stdin="", cwd=None, timeout=120):
    return subprocess.run(EMULATOR + [str(program), *arguments], input=stdin, capture_output=True, text=True,
                          cwd=cwd, timeout=timeout)


def test_help_and_version_say_what_it_does_and_exit_0(unpacked):
    shown = run(unpacked / "romwright-pc", "--help")
    assert shown.returncode == 0
    assert shown.stdout.startswith("Usage: romwright-pc [OPTION]...")
    assert "Exit status:" in shown.stdout
    assert run(unpacked / "romwright-pc", "--version").stdout.startswith("romwright-pc ")


@pytest.mark.parametrize("arguments, said", [
    (["--password", "secret"], "never given on the command line"),
    (["--address", "1.2.3"], "expected four numbers"),
    (["--frobnicate"], "unknown option --frobnicate"),
])
def test_a_wrong_command_line_is_told_and_exits_2(unpacked, arguments, said):
    shown = run(unpacked / "romwright-pc", *arguments)
    assert shown.returncode == 2
    assert said in shown.stderr
    assert "Try 'romwright-pc --help'" in shown.stderr
    assert shown.stdout == ""


def test_an_image_that_cannot_be_read_exits_3_before_anything_is_asked(unpacked):
    (unpacked / facts.IMAGE_FILE_NAME).write_bytes(b"not an image")
    shown = run(unpacked / "romwright-pc", "--address", "127.1.1.1")
    assert shown.returncode == 3
    assert "Unable to read new ROM image." in shown.stdout
    assert "Begin the update?" not in shown.stdout


def test_the_welcome_shows_the_version_and_no_yes_changes_nothing(unpacked):
    shown = run(unpacked / "romwright-pc", "--address", "127.1.1.1", stdin="n\n")
    assert shown.returncode == 1
    assert "do not already have version 1.30." in shown.stdout
    assert "Checking the connection" not in shown.stdout


def test_files_are_found_in_the_folder_it_is_run_from(unpacked, tmp_path_factory):
    elsewhere = tmp_path_factory.mktemp("bin")
    shutil.move(str(unpacked / "romwright-pc"), elsewhere / "romwright-pc")
    shown = run(elsewhere / "romwright-pc", "--address", "127.1.1.1", stdin="", cwd=unpacked)
    assert shown.returncode == 1
    assert "version 1.30" in shown.stdout


def test_a_handheld_that_is_not_there_fails_the_probe_with_exit_4_and_says_so_in_the_log(unpacked):
    log = unpacked / "run-log.txt"
    # A loopback address where nothing listens: refused at once.
    shown = run(unpacked / "romwright-pc", "--yes", "--address", "127.1.1.99", "--log", str(log))
    assert shown.returncode == 4
    assert "Unable to connect to the Tavrin." in shown.stdout
    lines = log.read_text().splitlines()
    assert any(line.endswith("probe: 127.1.1.99 port 4243: refused: ECONNREFUSED (111)") for line in lines), lines
    assert "attempt: FAILED at the connection probe after" in lines[-1]
    assert any("firmware version 1.30 (0x0130)" in line for line in lines)


def test_a_password_file_that_cannot_be_read_exits_7_before_anything_is_done(unpacked):
    shown = run(unpacked / "romwright-pc", "--password-file", str(unpacked / "missing"), "--yes")
    assert shown.returncode == 7
    assert "cannot open" in shown.stderr
    assert shown.stdout == ""


def test_a_typed_password_is_not_echoed(unpacked):
    # The program on a terminal of its own, as an owner runs it.
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(unpacked)
        arguments = EMULATOR + [str(unpacked / "romwright-pc"), "--ask-password", "--yes", "--address", "127.1.1.99"]
        os.execvp(arguments[0], arguments)
    shown = b""
    typed = False
    while True:
        ready, _, _ = select.select([terminal], [], [], 30)
        assert ready, "romwright-pc went silent: " + shown.decode(errors="replace")
        try:
            piece = os.read(terminal, 4096)
        except OSError:  # the program has ended and its terminal with it
            break
        if not piece:
            break
        shown += piece
        if not typed and b"Bridge password: " in shown:
            os.write(terminal, b"qwerty\n")
            typed = True
    _, status = os.waitpid(pid, 0)
    assert typed, shown.decode(errors="replace")
    assert os.WEXITSTATUS(status) == 4
    assert b"qwerty" not in shown
    assert b"Unable to connect to the Tavrin." in shown


def test_a_whole_update_against_the_simulated_handheld(unpacked):
    log = unpacked / "run-log.txt"
    (unpacked / "device").mkdir()
    with SimulatedHandheld(None, str(unpacked / "device")) as sim:
        sim.set("bridge.answer", "200 Command okay")
        shown = run(unpacked / "romwright-pc", "--yes", "--address", sim.addr, "--log", str(log))
        assert "probe: %s port 4243: connected" % sim.addr in log.read_text()
        assert shown.returncode == 0, shown.stdout + log.read_text()
        assert "Setup completed." in shown.stdout
        assert "FULL RESET" in shown.stdout


@pytest.mark.parametrize("stop", [signal.SIGINT, signal.SIGTERM])
def test_a_stop_during_the_upload_removes_what_was_sent_and_exits_8(unpacked, stop):
    log = unpacked / "run-log.txt"
    root = unpacked / "device"
    root.mkdir()
    with SimulatedHandheld(None, str(root)) as sim:
        # Slow enough that the image is still on its way when the stop comes.
        sim.set("ftp.rate", "2000000")
        program = subprocess.Popen(EMULATOR + [str(unpacked / "romwright-pc"), "--yes", "--address", sim.addr,
                                               "--log", str(log)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wait_for(lambda: log.exists() and f"ftp > STOR {facts.IMAGE_FILE_NAME}" in log.read_text(),
                 "the image's upload", limit=60)
        program.send_signal(stop)
        shown, _ = program.communicate(timeout=60)
        lines = log.read_text().splitlines()
        assert program.returncode == 8, shown + log.read_text()
        assert "Stopped by" in shown
        assert any("ftp: stopped by the owner (while " in line for line in lines), lines
        assert "attempt: STOPPED by the owner at the file transfer after" in lines[-1]
        documents = root / facts.REMOTE_FOLDER.lstrip("/")
        assert not (documents / facts.PACKAGE_FILE_NAME).exists()
        assert not (documents / facts.IMAGE_FILE_NAME).exists()
        # Nothing was installed or started.
        assert "CALL" not in sim.get("bridge.received").decode()


def test_output_that_goes_away_mid_upload_does_not_end_the_attempt(unpacked):
    """As when a pager or tee it was piped into ends: the update goes on."""
    log = unpacked / "run-log.txt"
    root = unpacked / "device"
    root.mkdir()
    with SimulatedHandheld(None, str(root)) as sim:
        sim.set("bridge.answer", "200 Command okay")
        sim.set("ftp.rate", "4000000")
        program = subprocess.Popen(EMULATOR + [str(unpacked / "romwright-pc"), "--yes", "--address", sim.addr,
                                               "--log", str(log)],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wait_for(lambda: log.exists() and f"ftp > STOR {facts.IMAGE_FILE_NAME}" in log.read_text(),
                 "the image's upload", limit=60)
        program.stdout.close()
        assert program.wait(timeout=120) == 0, log.read_text()
        documents = root / facts.REMOTE_FOLDER.lstrip("/")
        assert (documents / facts.IMAGE_FILE_NAME).read_bytes() == (unpacked / facts.IMAGE_FILE_NAME).read_bytes()
        assert "attempt: succeeded" in log.read_text().splitlines()[-1]
