#!/usr/bin/python3
"""The whole update, as its user goes through it, against the simulated handheld.

On the PC: romwright.exe under Wine, in a folder with a space in its name, beside
the updater package and an update image; the user accepts the version, sets the
handheld's address with IP Setting, presses Update and reads the completion
dialog's two pages. On the handheld: the device updater that the PC installed
and started shows on an X display of the handheld's screen size; the user
answers Yes, then Update, and the firmware's flash writer rewrites the simulated
flash from the hand-off block.

The link is as slow as the options say. Each screen is pictured when it is
reached; the run ends with a contact sheet of all pictures and an index.html
beside them. With --by-hand the person does the clicking instead.

Needs the handheld, host and windows builds (scripts/build) and an X display
(DISPLAY). The package is the handheld build's, the one that ships.
"""

import argparse
import html
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))

from form_points import button_points  # noqa: E402
from simulator import SimulatedHandheld  # noqa: E402

import facts  # noqa: E402  (simulator puts sim/ on the path)
import launcher  # noqa: E402

PACKAGE = facts.PACKAGE_FILE_NAME
IMAGE = facts.IMAGE_FILE_NAME
DEVICE_CAPTION = "Flash ROM Update Program"
STEP_LIMIT_S = 60
# The PC's whole attempt, the transfer over a slow link included.
PC_LIMIT_S = 300
# One question to the handheld's X display.
X_REPLY_LIMIT_S = 5
# The handheld's screen, in pixels.
HANDHELD_SCREEN = (240, 320)
# The docked handheld's USB network link and the time it takes to unpack and start.
DEMO_RATE = 1_500_000
DEMO_CALL_DELAY_S = 1.5
IMAGEMAGICK = "/usr/bin"

# Every picture in the order a person meets them, with its caption.
CAPTIONS = {
    "pc-1-welcome": "PC: welcome, the image's version",
    "pc-2-idle": "PC: idle, the preparation steps",
    "pc-3-ip-setting": "PC: IP Setting",
    "pc-4-connecting": "PC: connecting",
    "pc-5-transferring-1": "PC: transferring",
    "pc-6-transferring-2": "PC: transferring, further on",
    "pc-7-installing": "PC: installing",
    "pc-8-completed-page1": "PC: completed, page 1",
    "pc-9-completed-page2": "PC: completed, page 2",
    "device-1-warning": "handheld: warning",
    "device-2-confirm": "handheld: confirmation",
    "device-3-progress": "handheld: update in progress",
    "pc-failure": "PC: failure",
}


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
        self.form_points = os.path.join(root, "host", "device", "tests", "romwright_form_points")

    def check(self):
        missing = [p for p in (self.exe, self.driver, self.package, self.romimage, self.form_points)
                   if not os.path.exists(p)]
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


class Narrator:
    """Prints each line with the time since the start; keeps the states reached."""

    def __init__(self, say=print):
        self._say = say
        self._lock = threading.Lock()
        self._start = time.monotonic()
        self.states = []

    def __call__(self, line):
        with self._lock:
            now = time.monotonic() - self._start
            side, found, rest = line.partition("state: ")
            if found and side in ("", "PC: "):
                self.states.append((now, "PC" if side else "handheld", rest))
            self._say(f"{now:6.1f} s  {line}")

    def summary(self):
        """One line a state: how long it lasted, until the next state on the same side."""
        end = time.monotonic() - self._start
        lines = []
        for i, (t, side, name) in enumerate(self.states):
            later = [u for u, other, _ in self.states[i + 1:] if other == side]
            lines.append(f"{(later[0] if later else end) - t:6.1f} s  {side}: {name}")
        return lines


class HandheldDisplay:
    """An X display of the handheld's screen size, for the device updater."""

    def __enter__(self):
        read, write = os.pipe()
        width, height = HANDHELD_SCREEN
        # -noreset: the pictures' own connections come and go, and a server that
        # resets when its last client leaves refuses the device updater meanwhile.
        self._server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                         f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self._server.wait()
            raise UpdateFailed("the handheld's X display (Xvfb) did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        self._server.terminate()
        self._server.wait()

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.name), **kwargs)

    def ask(self, *args):
        """xdotool's answer, or "" when it has none within X_REPLY_LIMIT_S (asked again later)."""
        try:
            return self.run("xdotool", *args, capture_output=True, text=True, timeout=X_REPLY_LIMIT_S).stdout
        except subprocess.TimeoutExpired:
            return ""

    def visible_device_windows(self):
        return self.ask("search", "--onlyvisible", "--name", f"^{DEVICE_CAPTION}$").split()

    def fills_screen(self, window):
        geometry = dict(line.split("=", 1) for line in self.ask("getwindowgeometry", "--shell", window).split())
        return (geometry.get("X"), geometry.get("Y"), geometry.get("WIDTH"), geometry.get("HEIGHT")) == \
            ("0", "0", *map(str, HANDHELD_SCREEN))

    def click(self, window, point):
        self.run("xdotool", "mousemove", "--window", window, *map(str, point), "click", "1", check=True)

    def pixels(self):
        return self.run(f"{IMAGEMAGICK}/import", "-window", "root", "-depth", "8", "rgb:-",
                        capture_output=True).stdout

    def picture_when_settled(self, path):
        """The screen once two looks in a row agree and show something: drawn, not
        half-way, and not the bare screen before the window's first paint."""
        looks = [self.pixels()]

        def settled():
            looks.append(self.pixels())
            # A screen of one colour is a window mapped but not drawn yet.
            drawn = looks[-1] and looks[-1].count(looks[-1][:3]) * 3 != len(looks[-1])
            return drawn and looks[-1] == looks[-2]

        wait_for(settled, "a still picture of the handheld's screen")
        width, height = HANDHELD_SCREEN
        subprocess.run([f"{IMAGEMAGICK}/convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", path],
                       input=looks[-1], check=True)


def prepare_pc_folder(build, folder, version):
    os.makedirs(folder)
    shutil.copy(build.exe, folder)
    shutil.copy(build.package, folder)
    payload = os.path.join(folder, "..", "firmware-payload.bin")
    with open(payload, "wb") as f:
        f.write(os.urandom(facts.CHECKSUM_REGION_SIZE))
    subprocess.run([build.romimage, "build", "-o", os.path.join(folder, IMAGE), "--rom-version", version,
                    "--model", str(facts.QV7300_MODEL_CODE), "--payload", payload], check=True, capture_output=True)
    os.remove(payload)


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


def program_machine(device_root):
    header = subprocess.run(["readelf", "-h", os.path.join(device_root, launcher.BIN.lstrip("/"), facts.PROGRAM_NAME)],
                            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stdout
    fields = dict(line.strip().partition(":")[::2] for line in header.splitlines())
    return f"{fields.get('Class', '?').strip()} {fields.get('Machine', '?').strip()}"


def start_handheld(device_root, settings, log):
    """A simulated handheld on a free address of its own (every part 1..255, as
    IP Setting takes), so runs side by side do not meet."""
    handheld = SimulatedHandheld(None, device_root, settings, log=log)
    try:
        return handheld.start()
    except RuntimeError as e:
        raise UpdateFailed(str(e)) from None


def in_showing_order(names):
    order = list(CAPTIONS)
    return sorted(names, key=lambda n: (order.index(n) if n in order else len(order), n))


def write_contact_sheet(shots, workdir):
    """One PNG of every picture in order with captions, and an index.html; their paths."""
    names = in_showing_order(os.path.splitext(f)[0] for f in os.listdir(shots) if f.endswith(".png"))
    sheet = os.path.join(workdir, "contact-sheet.png")
    args = [f"{IMAGEMAGICK}/montage", "-font", "DejaVu-Sans", "-pointsize", "14", "-background", "#d8d8d8"]
    for name in names:
        args += ["-label", CAPTIONS.get(name, name), os.path.join(shots, name + ".png")]
    args += ["-tile", "4x", "-geometry", "+12+12", sheet]
    subprocess.run(args, check=True, capture_output=True)
    index = os.path.join(workdir, "index.html")
    figures = "\n".join(
        f'<figure><img src="screenshots/{html.escape(n)}.png" alt=""><figcaption>{html.escape(CAPTIONS.get(n, n))}'
        "</figcaption></figure>" for n in names)
    with open(index, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>romwright: the whole update</title>\n"
                "<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;"
                "vertical-align:top;margin:12px}</style></head>\n<body><h1>The whole update, screen by screen</h1>\n"
                f'<p><a href="contact-sheet.png">All screens on one sheet</a></p>\n{figures}\n</body></html>\n')
    return sheet, index


def simulator_settings(display, rate, call_delay):
    return [f"launcher.display={display}", f"ftp.rate={rate}", f"bridge.call_delay={call_delay}"]


def whole_update(workdir, build=None, version="1.30", say=print, rate=0, call_delay=0):
    """Runs one whole update; returns a summary, raises UpdateFailed.

    rate is the link's bytes a second (0 unlimited), call_delay the seconds the
    handheld takes for each bridge command."""
    build = build or Build()
    build.check()
    narrate = Narrator(say)
    folder = os.path.join(workdir, "PC Updater")
    shots = os.path.join(workdir, "screenshots")
    device_root = os.path.join(workdir, "handheld")
    os.makedirs(shots, exist_ok=True)
    prepare_pc_folder(build, folder, version)
    narrate(f"PC folder: {folder} (romwright.exe, {PACKAGE}, {IMAGE} version {version})")

    if not os.environ.get("DISPLAY"):
        raise UpdateFailed("no X display (DISPLAY) for the PC updater")
    with HandheldDisplay() as display, open(os.path.join(workdir, "handheld.log"), "wb") as log:
        settings = simulator_settings(display.name, rate, call_delay)
        with start_handheld(device_root, settings, log) as handheld:
            link = f"{rate / 1e6:.1f} MB/s" if rate else "unlimited"
            narrate(f"handheld: simulated at {handheld.addr} (FTP {facts.FTP_PORT}, bridge {facts.BRIDGE_PORT}), "
                    f"root {device_root}, "
                    f"link {link}, {call_delay} s a bridge command, screen {display.name}")
            pc_done = threading.Event()
            device = {}
            buttons = button_points([build.form_points])

            def device_side():
                try:
                    device["flash"] = run_device_side(handheld, display, buttons, shots, pc_done, narrate)
                except UpdateFailed as e:
                    device["failed"] = e

            device_thread = threading.Thread(target=device_side, daemon=True)
            device_thread.start()
            try:
                pc_lines = run_pc_side(build, folder, handheld.addr, shots, narrate)
            finally:
                pc_done.set()
            installed = handheld.get("installer.installed").decode().strip()
            narrate("handheld: installed " + (installed or "nothing"))
            device_thread.join()
            if "failed" in device:
                raise device["failed"]
            flash = device["flash"]
            narrate(f"handheld: romwright is {program_machine(device_root)}, ran on CPU "
                    + handheld.get("launcher.cpu").decode().strip().partition("\t")[2])
            narrate("handheld: flash writer " + flash)
            with open(os.path.join(folder, IMAGE), "rb") as f:
                image = f.read()
            with open(os.path.join(device_root, "firmware", "rom.bin"), "rb") as f:
                rewritten = f.read() == image
    if flash != "written" or not rewritten:
        raise UpdateFailed(f"the flash was not rewritten with the image ({flash})")
    narrate("handheld: the flash now holds the update image, byte for byte")
    sheet, index = write_contact_sheet(shots, workdir)
    return {"pc": pc_lines, "flash": flash, "address": handheld.addr, "screenshots": sorted(os.listdir(shots)),
            "steps": narrate.summary(), "contact_sheet": sheet, "index": index}


def by_hand(workdir, build, rate, call_delay, version="1.30"):
    """The simulated handheld and romwright.exe on the user's display; the user clicks."""
    build.check()
    folder = os.path.join(workdir, "PC Updater")
    prepare_pc_folder(build, folder, version)
    display = os.environ.get("DISPLAY")
    if not display:
        raise UpdateFailed("no X display (DISPLAY) to show the two programs on")
    settings = simulator_settings(display, rate, call_delay)
    with open(os.path.join(workdir, "handheld.log"), "wb") as log:
        with start_handheld(os.path.join(workdir, "handheld"), settings, log) as handheld:
            print(f"The simulated handheld answers at {handheld.addr}.")
            print("In romwright.exe press IP Setting and type " + "  ".join(handheld.addr.split(".")) +
                  " into the four boxes, then Update.")
            let_window_manager_manage(build, True)
            wine(build, os.path.join(folder, "romwright.exe"), cwd=folder)
            print("romwright.exe has ended. The device updater runs on the same display;"
                  " press Enter here to stop the simulated handheld.")
            try:
                input()
            except EOFError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workdir", help="keep the run's files here (default: a new temporary folder; "
                        "scripts/demo gives build/demo/<time>)")
    parser.add_argument("--rate", type=int, default=DEMO_RATE, metavar="BYTES",
                        help=f"the link's bytes a second, 0 unlimited (default {DEMO_RATE})")
    parser.add_argument("--call-delay", type=float, default=DEMO_CALL_DELAY_S, metavar="SECONDS",
                        help=f"seconds the handheld takes for each bridge command (default {DEMO_CALL_DELAY_S})")
    parser.add_argument("--by-hand", action="store_true",
                        help="start the simulated handheld and romwright.exe on your display (DISPLAY) and "
                        "leave the clicking to you; prints the address to type into IP Setting")
    parser.add_argument("--check-options", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.rate < 0 or args.call_delay < 0:
        parser.error("--rate and --call-delay take numbers of 0 or more")
    if args.check_options:
        return 0
    workdir = args.workdir or tempfile.mkdtemp(prefix="romwright-update-")
    if os.path.exists(workdir) and os.listdir(workdir):
        sys.exit(f"{workdir} is not empty")
    os.makedirs(workdir, exist_ok=True)
    try:
        if args.by_hand:
            by_hand(workdir, Build(), args.rate, args.call_delay)
            print(f"logs: {workdir}")
            return 0
        result = whole_update(workdir, rate=args.rate, call_delay=args.call_delay)
    except (UpdateFailed, subprocess.CalledProcessError) as e:
        print(f"update failed: {e}", file=sys.stderr)
        return 1
    print("Each state and how long it lasted:")
    for line in result["steps"]:
        print("  " + line)
    print(f"contact sheet: {result['contact_sheet']}")
    print(f"index:         {result['index']}")
    print(f"screenshots and logs: {workdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
