"""Builds what a release ships and nothing else: the image tool from the host
preset, the updater package from the handheld preset, the PC updater from the
Windows build; every build stamped with the commit's time.

Each preset is configured afresh: a release is built from the presets' values
and the release's own settings alone, whatever a build folder held before
(a kernel release given by hand, say)."""

import os
import subprocess
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# (preset, target, what it makes, relative to the preset's build folder)
IMAGE_TOOL = ("host", "romimage", "tools/romimage/romimage")
PACKAGE = ("handheld", "romwright_package", "device/package/{package_file}")
# The PC updater as it ships: the win32 thread model, stripped.
SHIPPED_EXE = ("windows", "romwright", "pc/app/romwright.exe")


class BuildFailed(Exception):
    pass


def _jobs():
    return os.environ.get("ROMWRIGHT_JOBS") or str(os.cpu_count() or 1)


def _run(command, what, env):
    # The tools' own output (Ninja's step count) goes to standard error, so
    # that standard output ends with the zip's path alone.
    if subprocess.run(command, cwd=REPO, env=env, stdout=sys.stderr).returncode != 0:
        raise BuildFailed(f"building {what} failed (see above)")


def build_folder(preset):
    return os.path.join(REPO, "build", preset)


def cache_value(preset, name):
    """A setting as the preset's build folder was configured with it, or None."""
    try:
        with open(os.path.join(build_folder(preset), "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key.split(":")[0] == name:
                    return value
    except OSError:
        pass
    return None


class Builder:
    def __init__(self, epoch, settings=None):
        """settings: {preset: {cache variable: value}} the release sets."""
        self.env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
        self.epoch = epoch
        self.settings = settings or {}
        self.configured = set()

    def setup(self):
        _run([os.path.join(REPO, "scripts", "setup")], "the packages (scripts/setup)", self.env)

    def sysroot(self):
        _run([os.path.join(REPO, "scripts", "make-sysroot")], "the armel sysroot", self.env)

    def build(self, step, **names):
        preset, target, output = step
        print(f"release: building {target} ({preset})", file=sys.stderr)
        if preset not in self.configured:
            given = [f"-D{name}={value}" for name, value in sorted(self.settings.get(preset, {}).items())]
            _run(["cmake", "--preset", preset, "--fresh", f"-DROMWRIGHT_SOURCE_DATE_EPOCH={self.epoch}", *given],
                 f"the {preset} configuration", self.env)
            self.configured.add(preset)
        _run(["cmake", "--build", "--preset", preset, "--target", target, "-j", _jobs()], target, self.env)
        return os.path.join(build_folder(preset), output.format(**names))
