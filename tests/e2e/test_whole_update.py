"""The whole update through both programs' screens, against the simulated handheld."""

import os
import subprocess

import pytest

from tests.support.build import Build
from tests.support.handheld_screen import HANDHELD_SCREEN
from tests.support.imagemagick import IMAGEMAGICK
from tests.support.update_run import whole_update

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")

# Slow enough that the bar is seen part-way, quick enough for a test.
TEST_RATE = 4_000_000
TEST_CALL_DELAY_S = 0.5


def size_of(path):
    out = subprocess.run([f"{IMAGEMAGICK}/identify", "-format", "%w %h", path],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(n) for n in out.split())


def differing_pixels(a, b, tmp_path):
    """compare -metric AE over the area both pictures share, from their top left corners."""
    (wa, ha), (wb, hb) = size_of(a), size_of(b)
    crop = f"{min(wa, wb)}x{min(ha, hb)}+0+0"
    cropped = []
    for i, path in enumerate((a, b)):
        out = str(tmp_path / f"cropped-{i}.png")
        subprocess.run([f"{IMAGEMAGICK}/convert", path, "-crop", crop, "+repage", out], check=True)
        cropped.append(out)
    result = subprocess.run([f"{IMAGEMAGICK}/compare", "-metric", "AE", *cropped, "null:"],
                            capture_output=True, text=True)
    assert result.returncode in (0, 1), result.stderr
    return int(float(result.stderr.split()[0]))


@pytest.fixture(scope="module")
def update(tmp_path_factory):
    workdir = tmp_path_factory.mktemp("update")
    said = []
    result = whole_update(str(workdir), Build(), version="1.30", say=said.append,
                          rate=TEST_RATE, call_delay=TEST_CALL_DELAY_S)
    return result, said, os.path.join(str(workdir), "screenshots")


def test_a_whole_update_rewrites_the_flash_with_the_image(update):
    result, said, _ = update
    pc = result["pc"]
    assert any("version 1.30." in line for line in pc if line.startswith("welcome: "))
    assert f"address: {result['address']}" in pc
    steps = [line for line in pc if line.startswith("step: ")]
    assert steps[-1] == "step: Setup completed."
    assert pc[-1] == "romwright.exe ended"
    assert any(line.endswith("handheld: flash writer written") for line in said)
    # the very package that ships
    assert any(line.endswith("handheld: romwright is ELF32 ARM, ran on CPU pxa255") for line in said)


def test_every_screen_is_pictured_in_the_order_it_is_reached(update):
    result, _, shots = update
    states = [line[len("state: "):] for line in result["pc"] if line.startswith("state: ")]
    assert states == ["welcome", "idle", "IP Setting", "connecting", "transferring", "installing",
                      "completed", "completed, page 2"]
    expected = {"pc-1-welcome", "pc-2-idle", "pc-3-ip-setting", "pc-4-connecting", "pc-5-transferring-1",
                "pc-6-transferring-2", "pc-7-installing", "pc-8-completed-page1", "pc-9-completed-page2",
                "device-1-warning", "device-2-confirm", "device-3-progress"}
    assert {os.path.splitext(f)[0] for f in result["screenshots"]} == expected
    for name in ("device-1-warning", "device-2-confirm", "device-3-progress"):
        assert size_of(os.path.join(shots, name + ".png")) == HANDHELD_SCREEN
    with open(result["index"], encoding="utf-8") as f:
        index = f.read()
    assert all(f"screenshots/{name}.png" in index for name in expected)
    assert size_of(result["contact_sheet"])[0] > HANDHELD_SCREEN[0] * 4


def test_the_transfer_pictures_show_the_bar_moving_not_the_end(update, tmp_path):
    _, _, shots = update
    picture = {n: os.path.join(shots, n + ".png") for n in
               ("pc-4-connecting", "pc-5-transferring-1", "pc-6-transferring-2", "pc-8-completed-page1")}
    pairs = [("pc-5-transferring-1", "pc-6-transferring-2"), ("pc-5-transferring-1", "pc-8-completed-page1"),
             ("pc-6-transferring-2", "pc-8-completed-page1"), ("pc-4-connecting", "pc-5-transferring-1")]
    for a, b in pairs:
        assert differing_pixels(picture[a], picture[b], tmp_path) > 0, f"{a} looks like {b}"
