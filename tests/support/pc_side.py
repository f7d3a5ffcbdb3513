"""The PC's side of a run: romwright.exe under Wine in a folder of its own,
beside the updater package and an update image, driven by the whole-update
driver through its screens."""

import os
import shutil
import subprocess
import zipfile

from cmake import facts
from tests.support.build import REPO
from tests.support.waiting import UpdateFailed

IMAGE = facts.IMAGE_FILE_NAME


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(build, *args, **kwargs):
    return subprocess.run([os.path.join(REPO, "cmake", "wine-run"), *args],
                          env=dict(os.environ, ROMWRIGHT_BUILD_ROOT=build.root),
                          stdin=subprocess.DEVNULL, **kwargs)


def prepare_pc_folder(build, folder, version, program=None):
    """The PC updater's folder as an owner has it: the program (romwright.exe
    unless another is given) beside the package and an image of that version."""
    os.makedirs(folder)
    shutil.copy(program or build.exe, folder)
    shutil.copy(build.package, folder)
    payload = os.path.join(folder, "..", "firmware-payload.bin")
    with open(payload, "wb") as f:
        f.write(os.urandom(facts.CHECKSUM_REGION_SIZE))
    subprocess.run([build.romimage, "build", "-o", os.path.join(folder, IMAGE), "--rom-version", version,
                    "--model", str(facts.QV7300_MODEL_CODE), "--payload", payload], check=True, capture_output=True)
    os.remove(payload)


def unpack_release(release_zip, folder):
    """The PC folder as an owner gets it: the release's zip unpacked."""
    unpacked = folder + ".unpacked"
    with zipfile.ZipFile(release_zip) as archive:
        (top,) = {name.split("/")[0] for name in archive.namelist()}
        archive.extractall(unpacked)
    os.rename(os.path.join(unpacked, top), folder)
    os.rmdir(unpacked)


def let_window_manager_manage(build, managed):
    # Without a window manager, Wine draws the frames and captions itself. The
    # first Wine command of a build makes its prefix and says so on standard error.
    wine(build, "reg", "add", r"HKCU\Software\Wine\AppDefaults\romwright.exe\X11 Driver",
         "/v", "Managed", "/d", "Y" if managed else "N", "/f", stdout=subprocess.DEVNULL)


def run_pc_side(build, folder, address, shots, say):
    let_window_manager_manage(build, False)
    driver = subprocess.Popen([os.path.join(REPO, "cmake", "wine-run"), build.driver,
                               windows_path(folder), address, windows_path(shots)],
                              env=dict(os.environ, ROMWRIGHT_BUILD_ROOT=build.root),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    lines = []
    for line in driver.stdout:
        line = line.rstrip("\n")
        lines.append(line)
        say("PC: " + line)
    if driver.wait() != 0:
        raise UpdateFailed("the PC updater did not complete: " + (lines[-1] if lines else "no output"))
    return lines
