"""The whole update through both programs' screens, against the simulated handheld."""

import os

import pytest

from whole_update import Build, whole_update

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")


def test_a_whole_update_rewrites_the_flash_with_the_image(tmp_path):
    said = []
    result = whole_update(str(tmp_path), Build(), version="1.30", say=said.append)

    pc = result["pc"]
    assert any("version 1.30." in line for line in pc if line.startswith("welcome: "))
    assert f"address: {result['address']}" in pc
    steps = [line for line in pc if line.startswith("step: ")]
    assert steps[-1] == "step: Setup completed."
    assert pc[-1] == "romwright.exe ended"
    assert "handheld: flash writer written" in said
    assert "handheld: romwright is ELF32 ARM, ran on CPU pxa255" in said  # the very package that ships
    assert {"pc-5-finish-page1.png", "pc-6-finish-page2.png", "device-1-warning.png",
            "device-2-confirm.png"} <= set(result["screenshots"])
