"""The handheld's application launcher behind "QPE/System execute(QString)".

An application is known by a launcher entry (a .desktop file under
/opt/QtPalmtop/apps) whose Exec names it; its program is
/opt/QtPalmtop/bin/<name>, and the picture its Icon names is
/opt/QtPalmtop/pics/<icon>.png (the folders are system facts). It is started only if the package installer
installed it and it is unchanged since (never a file that arrived by FTP or
any other way). One copy of an application runs at a time.

qemu-user is no sandbox (its execve runs host programs, and a static program
never loads the preload), so an ARM program runs only when its bytes are a
program of the project's own package: the handheld build's, or the one the
simulator's starter names in ROMWRIGHT_ARM_PACKAGE. It runs under qemu-arm as
an XScale, with the armel sysroot (ROMWRIGHT_ARMEL_SYSROOT, or
build/sysroot-armel) as its library root and our stand-in for the handheld's
kernel (ROMWRIGHT_STAND_IN, or the handheld build's; sim/preload) preloaded.
A native program that came in a package never runs: in its place runs the
project's own build of the application (the host build's device updater),
when whoever started the simulator named that file in
ROMWRIGHT_NATIVE_PROGRAM; it runs with the host platform. None of these is a
setting: no control-port client may name code to run. Either way the device
root is named to it, and it is offscreen unless launcher.display names an X
display.
"""

import glob
import hashlib
import logging
import os
import posixpath
import re
import subprocess
import threading

from cmake import facts
from cmake.facts import BUILD
from sim.commands import COMMAND_OKAY
from sim.installed_files import CHUNK, digest_of
from sim.package_installer import MalformedPackage, read_package, streamed_members
from sim.event_log import shown
from sim.switchboard import TEXT, choice, declare_all, described, whole_number

APPS = facts.LAUNCHER_ENTRIES
BIN = facts.PROGRAM_FOLDER
PICS = facts.PICTURE_FOLDER
APP_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9_.-]*\Z")

log = logging.getLogger("launcher")

DEFAULT_SYSROOT = os.path.join(BUILD, "sysroot-armel")
DEFAULT_STAND_IN = os.path.join(BUILD, "handheld", "sim", "preload", "libhandheld-stand-in.so")
DEFAULT_ARM_PACKAGE = os.path.join(BUILD, "handheld", "device", "package", facts.PACKAGE_FILE_NAME)
# The project's own package unpacks to a few MiB; this only bounds a wrong file.
ARM_PACKAGE_LIMIT = 256 << 20
ARM_CPU = "pxa255"  # an XScale: ARMv5TE, as the armel build needs
ELF_MACHINE_ARM = 40

UNKNOWN_APPLICATION = "500 Application not found"
START_FAILED = "500 Application could not be started"


def entry_value(path, wanted):
    """The value of one key of a launcher entry, or None."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                if key == wanted:
                    return value.strip()
    except OSError:
        pass
    return None


def entry_exec(path):
    return entry_value(path, "Exec")


def entry_icon(path):
    """Where the launcher finds the picture the entry's Icon names (the name
    without .png, in the pictures folder), as a device path; None without one."""
    icon = entry_value(path, "Icon")
    if not icon or not APP_NAME.match(icon):
        return None
    return f"{PICS}/{icon}.png"


def is_arm_program(path):
    try:
        with open(path, "rb") as f:
            return is_arm_header(f.read(20))
    except OSError:
        return False


def start_command(program, sysroot, stand_in):
    """(command line, CPU) that start an installed program.

    The preload goes to the emulated program alone (-E), never to qemu itself.
    """
    if not is_arm_program(program):
        return [program], "host"
    return ["qemu-arm", "-cpu", ARM_CPU, "-L", sysroot, "-E", "LD_PRELOAD=" + stand_in, program], ARM_CPU


def is_arm_header(header):
    return header[:4] == b"\x7fELF" and int.from_bytes(header[18:20], "little") == ELF_MACHINE_ARM


def arm_programs_of(package):
    """The sha256 of each ARM program the package installs in BIN; none for a
    package that is missing or cannot be read."""
    digests = set()
    try:
        with open(package, "rb") as f:
            _, _, data_blob = read_package(f.read(ARM_PACKAGE_LIMIT + 1), ARM_PACKAGE_LIMIT)
        for name, info, archive in streamed_members(data_blob):
            if info.isreg() and posixpath.dirname("/" + name) == BIN:
                body = archive.extractfile(info)
                digest = hashlib.sha256(header := body.read(20))
                while chunk := body.read(CHUNK):
                    digest.update(chunk)
                if is_arm_header(header):
                    digests.add(digest.hexdigest())
    except (OSError, MalformedPackage):
        return set()
    return digests


def missing_for_arm(sysroot, stand_in):
    """Why an ARM program cannot start safely, or None.

    Without the stand-in the handheld's program would touch this machine's
    devices and shell, so it is not started at all.
    """
    if not os.path.isfile(stand_in):
        return f"no stand-in for the handheld's kernel at {stand_in} (build the handheld preset)"
    if not os.path.isdir(os.path.join(sysroot, "usr", "lib", "arm-linux-gnueabi")):
        return f"no armel sysroot at {sysroot} (run scripts/make-sysroot)"
    return None


# The device settings are put into the device root when a program starts.
SETTINGS = [
    ("device.model_code", 2, whole_number(0xFFFF), "the installed firmware's model code (2: the QV-7300)"),
    ("device.ac_line", 1, choice("1", "0"), "the AC line status the kernel reports (1 on mains, 0 on battery)"),
    ("launcher.display", "", TEXT, 'an X display for the programs ("" offscreen)'),
]
RECORDINGS = [
    ("launcher.started", "one line per start: name and process id, TAB-separated"),
    ("launcher.exited", "one line per program that ended: name and exit status"),
    ("launcher.cpu", 'one line per start: name and the CPU it runs on ("pxa255", or "host")'),
]
__doc__ = (__doc__ or "") + described(SETTINGS, RECORDINGS)


class Service:
    def __init__(self, board, commands, root, host, native_program=None, arm_package=None, stand_in=None,
                 sysroot=None):
        self._board = board
        self._root = root
        # Not settings: no control-port client may name code to run.
        self._native_program = os.environ.get("ROMWRIGHT_NATIVE_PROGRAM", "") \
            if native_program is None else native_program
        self._arm_package = arm_package or os.environ.get("ROMWRIGHT_ARM_PACKAGE") or DEFAULT_ARM_PACKAGE
        self._stand_in = stand_in or os.environ.get("ROMWRIGHT_STAND_IN") or DEFAULT_STAND_IN
        self._sysroot = sysroot or os.environ.get("ROMWRIGHT_ARMEL_SYSROOT") or DEFAULT_SYSROOT
        # Starts are one at a time; _started holds the last process of each
        # name, which is every one still running.
        self._one_copy = threading.Lock()
        self._started = {}
        declare_all(board, SETTINGS, RECORDINGS)
        commands.register("QPE/System", "execute(QString)", self.execute)

    def start(self):
        pass

    def stop(self):
        with self._one_copy:
            running, self._started = list(self._started.values()), {}
        for process in running:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def program_of(self, name):
        """Host path of the installed program started by name, or None."""
        if not APP_NAME.match(name):
            return None
        entries = glob.glob(os.path.join(self._root.resolve(APPS), "**", "*.desktop"), recursive=True)
        if not any(entry_exec(e) == name for e in entries):
            return None
        program = self._root.resolve(f"{BIN}/{name}")
        if not self.installed_from_a_package(program):
            return None
        return program if os.path.isfile(program) and os.access(program, os.X_OK) else None

    def installed_from_a_package(self, program):
        # Never a file that arrived another way, or was changed after it was installed.
        if self._root.installed.holds(program):
            return True
        log.info("%s is not what a package installed; not started", shown(program))
        return False

    def running(self, name):
        """The process of an application started by name that still runs, or None."""
        process = self._started.get(name)
        return process if process is not None and process.poll() is None else None

    def environment(self):
        env = dict(os.environ, ROMWRIGHT_DEVICE_ROOT=self._root.path)
        display = self._board.value("launcher.display")
        if display:
            env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"
        return env

    def execute(self, name):
        program = self.program_of(name)
        if program is None:
            log.info("execute %s: %s", shown(name), UNKNOWN_APPLICATION)
            return UNKNOWN_APPLICATION
        # The handheld runs one copy of an application: asked again, it answers
        # as for a start and leaves the running one be.
        with self._one_copy:
            running = self.running(name)
            if running is not None:
                log.info("execute %s: already running (pid %d), not started again", name, running.pid)
                return COMMAND_OKAY
            return self.start_program(name, program)

    def start_program(self, name, program):
        self._root.set_firmware_model_code(self._board.value("device.model_code"))
        self._root.set_ac_line(self._board.value("device.ac_line"))
        log_folder = self._root.resolve("/var/log")
        os.makedirs(log_folder, exist_ok=True)
        command, cpu = start_command(program, self._sysroot, self._stand_in)
        if cpu == ARM_CPU:
            missing = self.not_our_arm_program(program) or missing_for_arm(self._sysroot, self._stand_in)
        else:
            command, missing = self.native_in_place_of(name)
        try:
            with open(os.path.join(log_folder, name + ".log"), "ab") as output:
                if missing:
                    output.write(f"launcher: {name} not started: {missing}\n".encode())
                    log.info("execute %s: %s (%s)", name, START_FAILED, missing)
                    return START_FAILED
                process = subprocess.Popen(command, cwd=self._root.resolve("/home/root"),
                                           env=self.environment(), stdin=subprocess.DEVNULL,
                                           stdout=output, stderr=subprocess.STDOUT)
        except OSError as e:
            log.info("execute %s: %s (%s)", name, START_FAILED, e.strerror or e)
            return START_FAILED
        self._started[name] = process
        log.info("started %s (pid %d)", name, process.pid)
        self._board.record("launcher.started", f"{name}\t{process.pid}\n".encode())
        self._board.record("launcher.cpu", f"{name}\t{cpu}\n".encode())
        threading.Thread(target=self._watch, args=(name, process), daemon=True).start()
        return COMMAND_OKAY

    def not_our_arm_program(self, program):
        """Why an ARM program is not one the project built, or None. Read at
        each start, so a package built after the simulator started counts."""
        try:
            if digest_of(program) in arm_programs_of(self._arm_package):
                return None
        except OSError:
            pass
        return (f"an ARM program that is not one of the project's own package {self._arm_package} "
                "(ROMWRIGHT_ARM_PACKAGE)")

    def native_in_place_of(self, name):
        """(command, None) that starts the build's own program for an installed
        native one, or (None, why not)."""
        named = self._native_program
        if named and os.path.basename(named) == name and os.path.isfile(named) and os.access(named, os.X_OK):
            return [named], None
        return None, ("not an ARM program, and a native program that came in a package never runs "
                      "(only the build's own, named in ROMWRIGHT_NATIVE_PROGRAM)")

    def _watch(self, name, process):
        status = process.wait()
        how = f"by signal {-status}" if status < 0 else f"with status {status}"
        log.info("%s (pid %d) ended %s", name, process.pid, how)
        self._board.record("launcher.exited", f"{name}\t{status}\n".encode())
