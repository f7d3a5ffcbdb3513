"""One whole update against the simulated handheld: the PC's side under Wine
and the handheld user's side on its own display, side by side, ending with
the flash compared with the image. The e2e tests, the release's test and the
demo run it."""

import os
import subprocess
import threading

from cmake import facts
from sim import launcher
from sim.device_root import FLASH
from tests.support.build import PACKAGE, Build
from tests.support.contact_sheet import write_contact_sheet
from tests.support.form_points import button_points
from tests.support.handheld_screen import HandheldDisplay
from tests.support.pc_side import IMAGE, prepare_pc_folder, run_pc_side, unpack_release
from tests.support.simulator import SimulatedHandheld
from tests.support.waiting import UpdateFailed, wait_for

# The PC's whole attempt, the transfer over a slow link included.
PC_LIMIT_S = 300


def run_device_side(handheld, display, buttons, shots, pc_done, say):
    """The handheld's user: reads the warning once the PC is done, then Yes and Update."""
    def screen_other_than(*seen):
        ended = handheld.get("launcher.exited").decode().strip()
        if ended:
            raise UpdateFailed(f"the device updater ended ({ended}); see handheld/var/log/romwright.log")
        windows = [w for w in display.visible_device_windows() if w not in seen]
        return windows[-1] if windows and display.fills_screen(windows[-1]) else None

    # The PC's attempt and its completion pages come first.
    main_screen = wait_for(screen_other_than, "the device updater's main screen", limit=PC_LIMIT_S)
    say("state: warning")
    display.picture_when_settled(os.path.join(shots, "device-1-warning.png"))
    if not pc_done.wait(PC_LIMIT_S):
        raise UpdateFailed("the PC side did not finish")
    display.click(main_screen, buttons["pbYes"])
    say("handheld: Yes")

    confirm = wait_for(lambda: screen_other_than(main_screen), "the confirmation screen")
    say("state: confirmation")
    display.picture_when_settled(os.path.join(shots, "device-2-confirm.png"))
    display.click(confirm, buttons["pbUpdate"])
    say("handheld: Update")

    wait_for(lambda: screen_other_than(main_screen, confirm), "the progress screen")
    say("state: update in progress")
    result = wait_for(lambda: handheld.get("flash.result"), "the flash writer")
    # The progress screen is drawn once the hand-off has given the loop back.
    display.picture_when_settled(os.path.join(shots, "device-3-progress.png"))
    return result.decode().strip()


def beside_device_side(handheld, display, build, shots, say, run_pc):
    """run_pc() (the PC's side) while the handheld's user works its screens on
    a thread of their own; returns what run_pc returned and the flash writer's
    result. Either side's failure is raised."""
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
    try:
        pc = run_pc()
    finally:
        pc_done.set()
    device_thread.join()
    if "failed" in device:
        raise device["failed"]
    return pc, device["flash"]


def flash_holds_image(folder, device_root):
    with open(os.path.join(folder, IMAGE), "rb") as f:
        image = f.read()
    with open(os.path.join(device_root, FLASH), "rb") as f:
        return f.read() == image


def program_machine(device_root):
    header = subprocess.run(["readelf", "-h", os.path.join(device_root, launcher.BIN.lstrip("/"), facts.PROGRAM_NAME)],
                            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stdout
    fields = dict(line.strip().partition(":")[::2] for line in header.splitlines())
    return f"{fields.get('Class', '?').strip()} {fields.get('Machine', '?').strip()}"


def start_handheld(device_root, settings, log, package):
    """A simulated handheld on a free address of its own (every part 1..255, as
    IP Setting takes), so runs side by side do not meet; it runs the ARM
    program of that package only."""
    handheld = SimulatedHandheld(None, device_root, settings, log=log, arm_package=package)
    try:
        return handheld.start()
    except RuntimeError as e:
        raise UpdateFailed(str(e)) from None


def simulator_settings(display, rate, call_delay):
    return [f"launcher.display={display}", f"ftp.rate={rate}", f"bridge.call_delay={call_delay}"]


def whole_update(workdir, build=None, version="1.30", say=print, rate=0, call_delay=0, release_zip=None):
    """Runs one whole update; returns a summary, raises UpdateFailed.

    say takes each line of what happens (the demo's narrator times them). rate
    is the link's bytes a second (0 unlimited), call_delay the seconds the
    handheld takes for each bridge command. With release_zip the PC folder is
    that release unpacked (its own program, package and image) instead of the
    build's programs and an image of the given version."""
    build = build or Build()
    build.check()
    narrate = say
    folder = os.path.join(workdir, "PC Updater")
    shots = os.path.join(workdir, "screenshots")
    device_root = os.path.join(workdir, "handheld")
    os.makedirs(shots, exist_ok=True)
    if release_zip:
        unpack_release(release_zip, folder)
        narrate(f"PC folder: {folder} ({os.path.basename(release_zip)} unpacked)")
    else:
        prepare_pc_folder(build, folder, version)
        narrate(f"PC folder: {folder} (romwright.exe, {PACKAGE}, {IMAGE} version {version})")

    if not os.environ.get("DISPLAY"):
        raise UpdateFailed("no X display (DISPLAY) for the PC updater")
    with HandheldDisplay() as display, open(os.path.join(workdir, "handheld.log"), "wb") as log:
        settings = simulator_settings(display.name, rate, call_delay)
        # The release's own package, or the build's.
        package = os.path.join(folder, PACKAGE) if release_zip else build.package
        with start_handheld(device_root, settings, log, package) as handheld:
            link = f"{rate / 1e6:.1f} MB/s" if rate else "unlimited"
            narrate(f"handheld: simulated at {handheld.addr} (FTP {facts.FTP_PORT}, bridge {facts.BRIDGE_PORT}), "
                    f"root {device_root}, "
                    f"link {link}, {call_delay} s a bridge command, screen {display.name}")
            def pc_side():
                lines = run_pc_side(build, folder, handheld.addr, shots, narrate)
                installed = handheld.get("installer.installed").decode().strip()
                narrate("handheld: installed " + (installed or "nothing"))
                return lines

            pc_lines, flash = beside_device_side(handheld, display, build, shots, narrate, pc_side)
            narrate(f"handheld: romwright is {program_machine(device_root)}, ran on CPU "
                    + handheld.get("launcher.cpu").decode().strip().partition("\t")[2])
            narrate("handheld: flash writer " + flash)
            rewritten = flash_holds_image(folder, device_root)
    if flash != "written" or not rewritten:
        raise UpdateFailed(f"the flash was not rewritten with the image ({flash})")
    narrate("handheld: the flash now holds the update image, byte for byte")
    sheet, index = write_contact_sheet(shots, workdir)
    return {"pc": pc_lines, "flash": flash, "address": handheld.addr, "screenshots": sorted(os.listdir(shots)),
            "contact_sheet": sheet, "index": index}
