#!/usr/bin/python3
"""The whole update, as its user goes through it, against the simulated handheld.

On the PC: romwright.exe under Wine, in a folder with a space in its name, beside
the updater package and an update image; the user accepts the version, sets the
handheld's address with IP Setting, presses Update and reads the completion
dialog's two pages. On the handheld: the device updater that the PC installed
and started shows on the same X display; the user answers Yes, then Update, and
the firmware's flash writer rewrites the simulated flash from the hand-off block.

    whole_update.py [--workdir DIR]

Needs the handheld, host and windows builds (scripts/build) and an X display
(DISPLAY). The package is the handheld build's, the one that ships.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))

from simulator import SimulatedHandheld  # noqa: E402

PACKAGE = "qpe-appROM_1.5.0-1_arm.ipk"
IMAGE = "ospack.vrom"
DEVICE_CAPTION = "Flash ROM Update Program"
# Where the device updater's Yes and Update buttons sit (both at 20, 250, 60 x 30).
LEFT_BUTTON_CENTRE = (50, 265)
STEP_LIMIT_S = 60


class UpdateFailed(Exception):
    pass


class Build:
    def __init__(self, root=None):
        root = root or os.environ.get("ROMWRIGHT_BUILD_ROOT") or os.path.join(REPO, "build")
        self.root = root
        self.exe = os.path.join(root, "windows", "pc", "app", "romwright.exe")
        self.driver = os.path.join(root, "windows", "tests", "e2e", "pc", "whole_update_driver.exe")
        self.package = os.path.join(root, "handheld", "device", "package", PACKAGE)
        self.romimage = os.path.join(root, "host", "tools", "romimage", "romimage")

    def check(self):
        missing = [p for p in (self.exe, self.driver, self.package, self.romimage) if not os.path.exists(p)]
        if missing:
            raise UpdateFailed("not built: " + ", ".join(missing) + " (run scripts/build)")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(build, *args, **kwargs):
    return subprocess.run([os.path.join(REPO, "cmake", "wine-run"), *args],
                          env=dict(os.environ, ROMWRIGHT_BUILD_ROOT=build.root),
                          stdin=subprocess.DEVNULL, **kwargs)


def wait_for(condition, what, limit=STEP_LIMIT_S):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise UpdateFailed(f"timed out waiting for {what}")


def visible_device_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{DEVICE_CAPTION}$"],
                           capture_output=True, text=True)
    return [w for w in found.stdout.split()]


def screenshot(window, path):
    subprocess.run(["/usr/bin/import", "-window", window, path], capture_output=True)


def prepare_pc_folder(build, folder, version):
    os.makedirs(folder)
    shutil.copy(build.exe, folder)
    shutil.copy(build.package, folder)
    payload = os.path.join(folder, "..", "firmware-payload.bin")
    with open(payload, "wb") as f:
        f.write(os.urandom(0xFE0000))
    subprocess.run([build.romimage, "build", "-o", os.path.join(folder, IMAGE), "--rom-version", version,
                    "--model", "2", "--payload", payload], check=True, capture_output=True)
    os.remove(payload)


def run_pc_side(build, folder, address, shots, say):
    # Without a window manager, Wine draws the frames and captions itself.
    wine(build, "reg", "add", r"HKCU\Software\Wine\AppDefaults\romwright.exe\X11 Driver",
         "/v", "Managed", "/d", "N", "/f", capture_output=True)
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


def run_device_side(handheld, shots, say):
    def shown_window():
        windows = visible_device_windows()
        return windows[-1] if windows else None

    main_screen = wait_for(shown_window, "the device updater's main screen")
    say("handheld: the device updater shows its warning")
    time.sleep(0.5)
    screenshot(main_screen, os.path.join(shots, "device-1-warning.png"))
    subprocess.run(["xdotool", "mousemove", "--window", main_screen, *map(str, LEFT_BUTTON_CENTRE),
                    "click", "1"], check=True)
    say("handheld: Yes")

    confirm = wait_for(lambda: (w := shown_window()) and w != main_screen and w, "the confirmation screen")
    time.sleep(0.5)
    screenshot(confirm, os.path.join(shots, "device-2-confirm.png"))
    subprocess.run(["xdotool", "mousemove", "--window", confirm, *map(str, LEFT_BUTTON_CENTRE),
                    "click", "1"], check=True)
    say("handheld: Update")

    result = wait_for(lambda: handheld.get("flash.result"), "the flash writer")
    progress = shown_window()
    if progress:
        screenshot(progress, os.path.join(shots, "device-3-progress.png"))
    return result.decode().strip()


def program_machine(device_root):
    header = subprocess.run(["readelf", "-h", os.path.join(device_root, "opt", "QtPalmtop", "bin", "romwright")],
                            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stdout
    fields = dict(line.strip().partition(":")[::2] for line in header.splitlines())
    return f"{fields.get('Class', '?').strip()} {fields.get('Machine', '?').strip()}"


def whole_update(workdir, build=None, version="1.30", say=print):
    """Runs one whole update; returns a summary, raises UpdateFailed."""
    build = build or Build()
    build.check()
    folder = os.path.join(workdir, "PC Updater")
    shots = os.path.join(workdir, "screenshots")
    device_root = os.path.join(workdir, "handheld")
    os.makedirs(shots, exist_ok=True)
    prepare_pc_folder(build, folder, version)
    say(f"PC folder: {folder} (romwright.exe, {PACKAGE}, {IMAGE} version {version})")

    display = os.environ.get("DISPLAY", "")
    if not display:
        raise UpdateFailed("no X display (DISPLAY) for the two programs")
    with open(os.path.join(workdir, "handheld.log"), "wb") as log:
        # A free address of its own (every part 1..255, as IP Setting takes), so
        # runs side by side do not meet.
        handheld = SimulatedHandheld(None, device_root, [f"launcher.display={display}"], log=log)
        try:
            handheld.start()
        except RuntimeError as e:
            raise UpdateFailed(str(e)) from None
        with handheld:
            say(f"handheld: simulated at {handheld.addr} (FTP 4242, bridge 4243), root {device_root}")
            pc_lines = run_pc_side(build, folder, handheld.addr, shots, say)
            installed = handheld.get("installer.installed").decode().strip()
            say("handheld: installed " + (installed or "nothing"))
            flash = run_device_side(handheld, shots, say)
            say(f"handheld: romwright is {program_machine(device_root)}, ran on CPU "
                + handheld.get("launcher.cpu").decode().strip().partition("\t")[2])
            say("handheld: flash writer " + flash)
            with open(os.path.join(folder, IMAGE), "rb") as f:
                image = f.read()
            with open(os.path.join(device_root, "firmware", "rom.bin"), "rb") as f:
                rewritten = f.read() == image
    if flash != "written" or not rewritten:
        raise UpdateFailed(f"the flash was not rewritten with the image ({flash})")
    say("handheld: the flash now holds the update image, byte for byte")
    return {"pc": pc_lines, "flash": flash, "address": handheld.addr, "screenshots": sorted(os.listdir(shots))}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workdir", help="keep the run's files here (default: a new temporary folder)")
    args = parser.parse_args()
    workdir = args.workdir or tempfile.mkdtemp(prefix="romwright-update-")
    if os.path.exists(workdir) and os.listdir(workdir):
        sys.exit(f"{workdir} is not empty")
    os.makedirs(workdir, exist_ok=True)
    try:
        whole_update(workdir)
    except (UpdateFailed, subprocess.CalledProcessError) as e:
        print(f"update failed: {e}", file=sys.stderr)
        return 1
    print(f"screenshots and logs: {workdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
