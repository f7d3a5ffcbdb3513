"""Starting the simulated handheld as a person would: mistakes refused in one
clear line, and handhelds side by side on free addresses."""

import ftplib
import io
import os
import re
import shutil
import socket
import subprocess
import sys

import pytest

from cmake import facts
from sim.tests.package_files import GOOD_DATA, PACKAGE_PATH, package
from tests.support.simulator import BRIDGE_PORT, FTP_PORT, HANDHELD, SimulatedHandheld
from tests.support.waiting import wait_for


def run_handheld(*args, env=None):
    return subprocess.run([sys.executable, HANDHELD, *args], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60, env=env)


@pytest.mark.parametrize("args, said", [
    (["--set", "nosuch.key=1"], ["no setting named 'nosuch.key'"]),
    (["--set", "bridge.call_delay=soon"], ["bridge.call_delay", "a number of seconds", "'soon'"]),
    (["--set", "ftp.rate=-1"], ["ftp.rate", "a whole number", "'-1'"]),
    (["--set", "device.model_code=70000"], ["device.model_code", "0 to 65535"]),
    (["--set", "bridge.fault=explode"], ["bridge.fault", "one of", "'silent'"]),
    (["--set", "ftp.listen"], ["'ftp.listen' is not KEY=VALUE"]),
    (["--addr", "localhost"], ["--addr", "'localhost' is not an IPv4 loopback address"]),
    (["--addr", "::1"], ["--addr", "'::1' is not an IPv4 loopback address"]),
    (["--addr", "192.168.129.201"], ["--addr", "is not an IPv4 loopback address"]),
    (["--control-port", "65536"], ["--control-port", "0 to 65535"]),
    (["--root", "FILE"], ["--root", "is not a folder"]),
], ids=" ".join)
def test_mistakes_are_refused_in_one_clear_line(tmp_path, args, said):
    a_file = tmp_path / "a-file"
    a_file.write_text("")
    defaults = {"--root": str(tmp_path / "root"), "--addr": "auto", "--control-port": "0"}
    args = [str(a_file) if a == "FILE" else a for a in args]
    for option, value in defaults.items():
        if option not in args:
            args += [option, value]
    result = run_handheld(*args)
    assert result.returncode == 2
    assert "Traceback" not in result.stderr
    message = result.stderr.strip().splitlines()[-1]
    for part in said:
        assert part in message
    assert result.stdout == ""
    assert not (tmp_path / "root").exists()  # refused before anything was made or bound


# The flash is made by the image tool; without a working one the handheld
# does not start, and says why.
@pytest.mark.parametrize("tool, said", [
    ("/nonexistent/romimage", "cannot run the image tool /nonexistent/romimage: No such file or directory"),
    ("false", "the image tool failed (exit status 1)"),
], ids=["missing", "failing"])
def test_an_unusable_image_tool_is_named_in_one_clear_line(tmp_path, tool, said):
    root = tmp_path / "root"
    result = run_handheld("--root", str(root), "--addr", "auto", "--control-port", "0",
                          env=dict(os.environ, ROMWRIGHT_ROMIMAGE=tool))
    assert result.returncode == 2
    assert result.stderr.strip().splitlines() == [f"handheld.py: cannot lay out the device root {root}: {said}"]
    assert not (root / "firmware" / "rom.bin").exists()


def test_a_source_tree_never_built_is_told_to_build_first(tmp_path):
    unbuilt = tmp_path / "unbuilt"
    sim = unbuilt / "sim"
    shutil.copytree(os.path.dirname(HANDHELD), sim, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    # The facts come from beside their template, not from the build.
    shutil.copytree(os.path.dirname(facts.__file__), unbuilt / "cmake", ignore=shutil.ignore_patterns("__pycache__"))
    result = subprocess.run([sys.executable, str(sim / "handheld.py"), "--root", str(tmp_path / "root")],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    assert result.stderr.splitlines() == [
        f"romwright: {tmp_path / 'unbuilt' / 'build' / 'facts' / 'system_facts.py'} is missing: run scripts/build first"]
    assert result.stdout == ""


def test_help_lists_every_setting_with_its_default(tmp_path):
    result = run_handheld("--help")
    assert result.returncode == 0
    with SimulatedHandheld(None, str(tmp_path)) as sim:
        keys = sim.request("keys").decode().split("\n")
        for key in keys:
            value = sim.get(key).decode()
            shown = f"  {key} = {value!r}"
            # Settings with their start-up values; recordings by name.
            assert shown in result.stdout or key in result.stdout.split("recordings")[-1]


def test_handhelds_start_side_by_side_on_free_addresses(tmp_path):
    with SimulatedHandheld(None, str(tmp_path / "a")) as first, \
            SimulatedHandheld(None, str(tmp_path / "b")) as second:
        assert first.addr != second.addr
        for sim in (first, second):
            assert all(int(part) >= 1 for part in sim.addr.split("."))  # IP Setting takes it
            assert sim.request("ping") == b"pong"
            socket.create_connection((sim.addr, FTP_PORT), timeout=10).close()

        taken = run_handheld("--addr", first.addr, "--control-port", "0", "--root", str(tmp_path / "c"))
        assert taken.returncode == 2
        assert taken.stderr.strip().splitlines() == [
            f"handheld.py: {first.addr} port {BRIDGE_PORT} is not free (Address already in use)"]


def test_the_log_tells_each_event_in_one_line_and_never_a_password(tmp_path, monkeypatch):
    package_data = package([entry if not entry[0].endswith("/romwright") else (entry[0], b"#!/bin/sh\n", 0o755)
                            for entry in GOOD_DATA])
    # The build's own native program, which runs in place of the package's.
    (tmp_path / "build").mkdir()
    (tmp_path / "build" / "romwright").write_bytes(b"#!/bin/sh\n")
    (tmp_path / "build" / "romwright").chmod(0o755)
    monkeypatch.setenv("ROMWRIGHT_NATIVE_PROGRAM", str(tmp_path / "build" / "romwright"))
    log_path = tmp_path / "handheld.log"
    with open(log_path, "wb") as log, \
            SimulatedHandheld(None, str(tmp_path / "root"), ["bridge.password=Secret-Pw-42"], log=log) as sim:
        with sim.ftp() as ftp:
            ftp.storbinary(f"STOR {PACKAGE_PATH}", io.BytesIO(package_data))
            with pytest.raises(ftplib.error_perm):
                ftp.sendcmd("NOOP \x1b[2J")
        with socket.create_connection((sim.addr, BRIDGE_PORT), timeout=10) as s:
            s.sendall(b"USER root\nPASS Wrong-Pw-7\n")
            s.makefile("rb").readline()
        assert sim.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_PATH} ",
                          "CALL QPE/System execute(QString) romwright ") == ["200 Command okay"] * 2
        sim.set("ftp.rate", "1000")
        wait_for(lambda: b"romwright\t0" in sim.get("launcher.exited"), "the started program's end", 20, 0.02)
    lines = log_path.read_text().splitlines()
    text = "\n".join(lines)
    assert all(re.match(r"\d\d:\d\d:\d\d\.\d{3} \w+ \S", line) for line in lines), text
    for event in ["ftp 127.0.0.1:", " connected", " logged in as root",
                  f"STOR {PACKAGE_PATH}: {len(package_data)} bytes in ", "NOOP \\x1b[2J",
                  "bridge login as root refused", "bridge login as root accepted",
                  f"installer install {PACKAGE_PATH}: 200 Command okay ({facts.PACKAGE_NAME} {facts.PACKAGE_VERSION}, 2 files)",
                  "launcher started romwright (pid ", ") ended with status 0", "control set ftp.rate 1000"]:
        assert event in text
    assert "Secret-Pw-42" not in text and "Wrong-Pw-7" not in text
