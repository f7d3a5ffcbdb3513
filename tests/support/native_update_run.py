"""One whole update with romwright-pc, the PC updater for Linux, against the
simulated handheld: the program run as an owner runs it from the unpacked
folder (under an emulator where it is another CPU's), the handheld user's side
on its own display, ending with the flash compared with the image."""

import os
import subprocess
import time

from tests.support.build import Build
from tests.support.handheld_screen import HandheldDisplay
from tests.support.pc_side import prepare_pc_folder
from tests.support.update_run import (PC_LIMIT_S, beside_device_side, flash_holds_image, simulator_settings,
                                      start_handheld)
from tests.support.waiting import UpdateFailed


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
    prepare_pc_folder(build, folder, version, program)
    if not os.environ.get("DISPLAY"):
        raise UpdateFailed("no X display (DISPLAY) for the handheld's screen")
    with HandheldDisplay() as display, open(os.path.join(workdir, "handheld.log"), "wb") as log:
        settings = simulator_settings(display.name, rate, 0)
        with start_handheld(device_root, settings, log, build.package) as handheld:
            say(f"handheld: simulated at {handheld.addr}, root {device_root}")

            def pc_side():
                start = time.monotonic()
                # As an owner runs it: from the unpacked folder, output not a terminal.
                pc = subprocess.run(list(emulator) + ["./romwright-pc", "--yes", "--address", handheld.addr,
                                                      "--log", log_path],
                                    cwd=folder, capture_output=True, text=True, timeout=PC_LIMIT_S,
                                    stdin=subprocess.DEVNULL)
                seconds = time.monotonic() - start
                say(f"romwright-pc: exit status {pc.returncode} after {seconds:.1f} s")
                with open(log_path) as f:
                    pc_log = f.read()
                if pc.returncode != 0:
                    raise UpdateFailed(f"romwright-pc ended with {pc.returncode}:\n{pc.stdout}{pc.stderr}\n{pc_log}")
                return pc, pc_log, seconds

            (pc, pc_log, seconds), flash = beside_device_side(handheld, display, build, shots, say, pc_side)
            cpu = handheld.get("launcher.cpu").decode().strip().partition("\t")[2]
            rewritten = flash_holds_image(folder, device_root)
    if flash != "written" or not rewritten:
        raise UpdateFailed(f"the flash was not rewritten with the image ({flash})")
    say("handheld: the flash now holds the update image, byte for byte")
    return {"stdout": pc.stdout, "log": pc_log, "seconds": seconds, "cpu": cpu, "address": handheld.addr}
