"""The built updater package on the simulated handheld: uploaded, installed and
started through the handheld's own services, then driven with the pointer on
an X display, as a person would, to a completed hand-off and to a failure.

Needs a build: ROMWRIGHT_PACKAGE (the .ipk), ROMWRIGHT_ROMIMAGE (the image
tool's command line) and ROMWRIGHT_FORM_POINTS (the forms' button points); for
an ARM package ROMWRIGHT_STAND_IN and ROMWRIGHT_ARMEL_SYSROOT, and for the host
build's ROMWRIGHT_NATIVE_PROGRAM (its program, which the simulator runs in place
of the package's); ctest sets them.
"""

import os
import shlex
import shutil
import subprocess
import tempfile

import pytest

from cmake import facts
from tests.support.form_points import button_points
from tests.support.simulator import SimulatedHandheld
from tests.support.waiting import wait_for
from tests.support.x_display import XDisplay

CAPTION = "Flash ROM Update Program"
PACKAGE = os.environ.get("ROMWRIGHT_PACKAGE", "")
ROMIMAGE = shlex.split(os.environ.get("ROMWRIGHT_ROMIMAGE", ""))
# The handheld build's package runs on an emulated XScale, the host build's natively.
CPU = "pxa255" if os.environ.get("ROMWRIGHT_STAND_IN") else "host"
PACKAGE_ON_DEVICE = facts.REMOTE_PACKAGE_PATH
FORM_POINTS = os.environ.get("ROMWRIGHT_FORM_POINTS", "")
# How long one step of the updater may take here.
STEP_LIMIT_S = 20

# Run by ctest (device_updater_run), which names the build's files.
pytestmark = pytest.mark.skipif(not (PACKAGE and ROMIMAGE and FORM_POINTS),
                                reason="run through ctest device_updater_run")


@pytest.fixture(scope="module")
def buttons():
    return button_points(FORM_POINTS)


@pytest.fixture(scope="module")
def display():
    with XDisplay(640, 480) as x:
        yield x.name


class Handheld(SimulatedHandheld):
    def __init__(self, root, display, buttons):
        super().__init__(None, root, [f"launcher.display={display}"])
        self.display = display
        self.buttons = buttons
        self.start()

    def control(self, request):
        return self.request(request)

    def upload(self, local, name):
        with self.ftp() as ftp:
            ftp.cwd(facts.REMOTE_FOLDER)
            with open(local, "rb") as f:
                ftp.storbinary(f"STOR {name}", f)

    def platform_log(self):
        try:
            with open(self.host_path(facts.PLATFORM_LOG.lstrip("/"))) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def host_path(self, relative):
        return os.path.join(self.root, relative)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=20).stdout.split()

    def visible_window(self, name, other_than=()):
        def find():
            windows = [w for w in self.xdotool("search", "--onlyvisible", "--name", f"^{name}$") if w not in other_than]
            return windows[0] if len(windows) == 1 else None
        return wait_for(find, f"the window {name!r}", STEP_LIMIT_S, 0.05)

    def click_button(self, window, name):
        self.xdotool("mousemove", "--window", window, *self.buttons[name], "click", "1")


@pytest.fixture
def handheld(display, buttons):
    root = tempfile.mkdtemp(prefix="romwright-device-")
    device = Handheld(root, display, buttons)
    yield device
    device.stop()
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def image(tmp_path):
    path = str(tmp_path / facts.IMAGE_FILE_NAME)
    payload = tmp_path / "payload"
    payload.write_bytes(os.urandom(1 << 20))
    subprocess.run([*ROMIMAGE, "build", "-o", path, "--rom-version", "1.30", "--model", "2", "--payload", str(payload),
                    "--allow-short-payload"],
                   check=True, capture_output=True)
    return path


def install_and_start(handheld, image):
    handheld.upload(PACKAGE, os.path.basename(PACKAGE_ON_DEVICE))
    if image:
        handheld.upload(image, facts.IMAGE_FILE_NAME)
    assert handheld.bridge(f"CALL QPE/Package installPackage(QString) {PACKAGE_ON_DEVICE} ",
                           f"CALL QPE/System execute(QString) {facts.PROGRAM_NAME} ") == ["200 Command okay"] * 2
    return handheld.visible_window(CAPTION)


def exit_status(handheld):
    return wait_for(lambda: handheld.control("get launcher.exited").decode(), "the updater to end", STEP_LIMIT_S, 0.05)


def test_installed_updater_starts_and_no_ends_it(handheld, image):
    main = install_and_start(handheld, image)
    assert handheld.control("get installer.installed") == f"{facts.PACKAGE_NAME}\t{facts.PACKAGE_VERSION}\n".encode()
    assert os.access(handheld.host_path("opt/QtPalmtop/bin/romwright"), os.X_OK)
    assert handheld.control("get launcher.cpu") == f"romwright\t{CPU}\n".encode()
    handheld.click_button(main, "pbNo")
    assert exit_status(handheld) == "romwright\t0\n"


# A file longer than 16 MiB is read to its first 16 MiB, also past 2 GiB,
# which a 32-bit program opens only with large-file support.
@pytest.mark.parametrize("length", [None, (1 << 31) + 1], ids=["16 MiB", "2 GiB + 1"])
def test_driven_to_a_completed_hand_off(handheld, image, length):
    main = install_and_start(handheld, image)
    if length:
        os.truncate(handheld.host_path(facts.SECONDARY_IMAGE_PATH.lstrip("/")), length)
    handheld.click_button(main, "pbYes")
    confirmation = handheld.visible_window(CAPTION, other_than=(main,))
    handheld.click_button(confirmation, "pbUpdate")

    assert wait_for(lambda: handheld.control("get flash.result"), "the flash writer", STEP_LIMIT_S, 0.05) == b"written\n"
    with open(image, "rb") as f, open(handheld.host_path(facts.FLASH_FILE.lstrip("/")), "rb") as flash:
        assert flash.read() == f.read(facts.FULL_IMAGE_SIZE)
    # The firmware has taken over: the updater stays up with its progress screen.
    handheld.visible_window(CAPTION, other_than=(main, confirmation))
    assert handheld.control("get launcher.exited") == b""


SEEN_APM = facts.ACCESS_LINE % facts.APM_STATUS_FILE + "\n"
SEEN_IMAGE = SEEN_APM + "".join(facts.ACCESS_LINE % path + "\n"
                                for path in (facts.PRIMARY_IMAGE_PATH, facts.SECONDARY_IMAGE_PATH))


def spoil(image, how):
    """The image file made to fail one check; None for no image at all."""
    if how == "missing":
        return None
    with open(image, "r+b") as f:
        if how == "one byte short":
            f.truncate(facts.FULL_IMAGE_SIZE - 1)
        elif how == "checksum":
            # Inside the checksummed region, changed whatever it held: the
            # payload is random, so writing a fixed byte would once in 256
            # runs leave the image as it was.
            first = f.read(1)[0]
            f.seek(0)
            f.write(bytes([first ^ 0xFF]))
        elif how == "image model":
            f.seek(facts.RECORD_OFFSET + facts.RECORD_MODEL_CODE_FIELD)
            f.write(b"\x03\x00")
    return image


@pytest.mark.parametrize("settings, how, looked_at", [
    (["device.model_code 3"], "good", ""),
    (["device.ac_line 0"], "missing", SEEN_APM),
    ([], "missing", SEEN_IMAGE),
    ([], "one byte short", SEEN_IMAGE),
    ([], "image model", SEEN_IMAGE),
    ([], "checksum", SEEN_IMAGE),
], ids=["another model", "battery only", "no image", "damaged size", "image for another model", "bad checksum"])
def test_driven_to_each_failure(handheld, image, settings, how, looked_at):
    for setting in settings:
        handheld.control("set " + setting)
    main = install_and_start(handheld, spoil(image, how))
    with open(handheld.host_path(facts.FLASH_FILE.lstrip("/")), "rb") as f:
        flash_before = f.read()
    handheld.click_button(main, "pbYes")
    handheld.click_button(handheld.visible_window(CAPTION, other_than=(main,)), "pbUpdate")

    box = handheld.visible_window("Error")
    handheld.xdotool("windowfocus", "--sync", box)
    handheld.xdotool("key", "Return")
    assert exit_status(handheld) == "romwright\t0\n"

    # It stopped where the check failed: no command, no ioctl, flash untouched.
    assert handheld.platform_log() == looked_at
    assert handheld.control("get flash.result") == b""
    with open(handheld.host_path(facts.FLASH_FILE.lstrip("/")), "rb") as f:
        assert f.read() == flash_before
