"""A whole update with romwright-pc as an owner runs it, against the simulated
handheld running the device updater that ships (ARM, under qemu-arm), which
flashes the image byte for byte. Needs the handheld and host builds
(scripts/build) and an X display for the handheld's screen."""

import os

import pytest

from tests.support.native_update_run import native_whole_update

PROGRAM = os.environ.get("ROMWRIGHT_PC_PROGRAM", "")
EMULATOR = os.environ.get("ROMWRIGHT_PC_EMULATOR", "").split(";") if os.environ.get("ROMWRIGHT_PC_EMULATOR") else []

pytestmark = [pytest.mark.skipif(not PROGRAM, reason="ROMWRIGHT_PC_PROGRAM names no romwright-pc"),
              pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")]


def test_romwright_pc_updates_the_handheld_and_the_shipped_program_flashes_the_image(tmp_path):
    said = []
    result = native_whole_update(str(tmp_path), PROGRAM, EMULATOR, say=said.append)
    print(f"whole update with {PROGRAM} {' '.join(EMULATOR)}: romwright-pc ran {result['seconds']:.2f} s")
    assert "Setup completed." in result["stdout"]
    assert "FULL RESET" in result["stdout"]
    assert result["cpu"] == "pxa255"
    log = result["log"].splitlines()
    assert any(line.endswith("transfer: done") for line in log), result["log"]
    assert any(line.endswith("install: package install carried out, program start carried out") for line in log)
    assert "attempt: succeeded after" in log[-1]
    assert any(line.endswith("handheld: the flash now holds the update image, byte for byte") for line in said)
