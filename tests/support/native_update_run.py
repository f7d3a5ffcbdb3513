"""One whole update with romwright-pc, the PC updater for Linux, against the
simulated handheld: the program run as an owner runs it from the unpacked
folder (under an emulator where it is another CPU's), the handheld user's side
on its own display, ending with the flash compared with the image."""

import os
import shutil
import subprocess
import threading
import time

from cmake import facts
from sim.device_root import FLASH
from tests.support.build import PACKAGE, Build
from tests.support.form_points import button_points
from tests.support.handheld_screen import HandheldDisplay
from tests.support.pc_side import IMAGE
from tests.support.update_run import PC_LIMIT_S, run_device_side, simulator_settings, start_handheld
from tests.support.waiting import UpdateFailed


def prepare_native_folder(build, folder, program, version):
    """The folder the release's zip unpacks to: romwright-pc beside the package
    and an update image of that version."""
    os.makedirs(folder)
    shutil.copy(program, os.path.join(folder, "romwright-pc"))
    shutil.copy(build.package, folder)
    payload = os.path.join(folder, "..", "firmware-payload.bin")
    with open(payload, "wb") as f:
        f.write(os.urandom(facts.CHECKSUM_REGION_SIZE))
    subprocess.run([build.romimage, "build", "-o", os.path.join(folder, IMAGE), "--rom-version", version,
                    "--model", str(facts.QV7300_MODEL_CODE), "--payload", payload], check=True, capture_output=True)
    os.remove(payload)


def native_whole_update(workdir, program, emulator=(), build=None, version="1.30", say=print, rate=0):
    """Runs one whole update with romwright-pc; returns what it printed, its
    exit status, its log and the seconds from its start to its end. Raises
    UpdateFailed when the flash does not end up holding the image."""
    build = build or Build()
    missing = [p for p in (program, build.package, build.romimage, build.form_points) if not os.path.exists(p)]
    if missing:
        raise UpdateFailed("not built: " + ", ".join(missing) + " (run scripts/build)")
    folder = os.path.join(workdir, "PC Updater")
    shots = os.path.join(workdir, "screenshots")
    device_root = os.path.join(workdir, "handheld")
    log_path = os.path.join(workdir, "romwright-pc-log.txt")
    os.makedirs(shots, exist_ok=True)
    prepare_native_folder(build, folder, program, version)
    if not os.environ.get("DISPLAY"):
        raise UpdateFailed("no X display (DISPLAY) for the handheld's screen")
    with HandheldDisplay() as display, open(os.path.join(workdir, "handheld.log"), "wb") as log:
        settings = simulator_settings(display.name, rate, 0)
        with start_handheld(device_root, settings, log, build.package) as handheld:
            say(f"handheld: simulated at {handheld.addr}, root {device_root}")
            pc_done = threading.Event()
            device = {}
            buttons = button_points([build.form_points])

            def device_side():
                try:
                    device["flash"] = run_device_side(handheld, display, buttons, shots, pc_done, say)
                except UpdateFailed as e:
                    device["failed"] = e

            device_thread = threading.Thread(target=device_side, daemon=True)
            device_thread.start()
            start = time.monotonic()
            try:
                # As an owner runs it: from the unpacked folder, output not a terminal.
                pc = subprocess.run(list(emulator) + ["./romwright-pc", "--yes", "--address", handheld.addr,
                                                      "--log", log_path],
                                    cwd=folder, capture_output=True, text=True, timeout=PC_LIMIT_S,
                                    stdin=subprocess.DEVNULL)
            finally:
                seconds = time.monotonic() - start
                pc_done.set()
            say(f"romwright-pc: exit status {pc.returncode} after {seconds:.1f} s")
            with open(log_path) as f:
                pc_log = f.read()
            if pc.returncode != 0:
                raise UpdateFailed(f"romwright-pc ended with {pc.returncode}:\n{pc.stdout}{pc.stderr}\n{pc_log}")
            device_thread.join()
            if "failed" in device:
                raise device["failed"]
            flash = device["flash"]
            cpu = handheld.get("launcher.cpu").decode().strip().partition("\t")[2]
            with open(os.path.join(folder, IMAGE), "rb") as f:
                image = f.read()
            with open(os.path.join(device_root, FLASH), "rb") as f:
                rewritten = f.read() == image
    if flash != "written" or not rewritten:
        raise UpdateFailed(f"the flash was not rewritten with the image ({flash})")
    say("handheld: the flash now holds the update image, byte for byte")
    return {"stdout": pc.stdout, "log": pc_log, "seconds": seconds, "cpu": cpu, "address": handheld.addr}
