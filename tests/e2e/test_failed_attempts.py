"""Attempts that fail or are cut short, through romwright.exe's screens against
the simulated handheld: what the owner is told, and what the handheld does."""

import os
import signal
import subprocess

import pytest

from cmake import facts
from tests.support.build import PACKAGE, REPO, Build
from tests.support.pc_side import IMAGE, prepare_pc_folder, run_pc_side, windows_path
from tests.support.waiting import UpdateFailed, wait_for
from tests.support.simulator import SimulatedHandheld

pytestmark = pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")

INSTALL_FAILED = "message: Unable to install the program on the Tavrin."
# Slow enough that the image is still on its way when the program is killed.
SLOW_LINK_RATE = 1048576


@pytest.fixture
def build():
    built = Build()
    built.check()
    return built


def documents(root, name):
    return os.path.join(root, facts.REMOTE_FOLDER.lstrip("/"), name)


def started_programs(handheld):
    return handheld.get("launcher.started").decode().splitlines()


def program_processes(program_path):
    """The Unix processes whose command line names the program file at program_path."""
    wanted = program_path.encode()
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if wanted in f.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


def killed_every(program_path):
    """True once no process runs the program; kills those that still do."""
    running = program_processes(program_path)
    for pid in running:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return not running


def test_a_failed_install_is_reported_and_the_start_is_asked_for_all_the_same(tmp_path, build):
    root = str(tmp_path / "handheld")
    with SimulatedHandheld(None, root) as handheld:
        first = str(tmp_path / "first")
        os.makedirs(first)
        prepare_pc_folder(build, os.path.join(first, "PC Updater"), "1.30")
        lines = run_pc_side(build, os.path.join(first, "PC Updater"), handheld.addr, first, lambda _: None)
        assert lines[-1] == "romwright.exe ended"
        assert len(started_programs(handheld)) == 1, "the first attempt starts its updater"

        # A package cut short on its way: both sides report the same size, and
        # the installer refuses it.
        second = str(tmp_path / "second")
        os.makedirs(second)
        folder = os.path.join(second, "PC Updater")
        prepare_pc_folder(build, folder, "1.30")
        package = os.path.join(folder, PACKAGE)
        os.truncate(package, os.path.getsize(package) // 2)
        with pytest.raises(UpdateFailed) as failed:
            run_pc_side(build, folder, handheld.addr, second, lambda _: None)

        assert INSTALL_FAILED in str(failed.value)
        calls = handheld.get("bridge.calls").decode().splitlines()
        assert [c.split("\t")[1] for c in calls] == ["installPackage(QString)", "execute(QString)",
                                                    "installPackage(QString)", "execute(QString)"]


def test_an_attempt_after_one_killed_in_the_transfer_succeeds(tmp_path, build):
    folder = str(tmp_path / "PC Updater")
    prepare_pc_folder(build, folder, "1.30")
    root = str(tmp_path / "handheld")
    with SimulatedHandheld(None, root, [f"ftp.rate={SLOW_LINK_RATE}"]) as handheld:
        driver = subprocess.Popen([os.path.join(REPO, "cmake", "wine-run"), build.driver, windows_path(folder),
                                   handheld.addr, windows_path(str(tmp_path))],
                                  env=dict(os.environ, ROMWRIGHT_BUILD_ROOT=build.root),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            partial = documents(root, IMAGE)
            wait_for(lambda: os.path.exists(partial) and os.path.getsize(partial) >= 1048576,
                     "the image on its way")
            # This run's own copy, known by the unique folder it was started from.
            exe = windows_path(os.path.join(folder, "romwright.exe"))
            wait_for(lambda: program_processes(exe), "romwright.exe")
            # A copy left running would hold the program's single-instance guard,
            # and the next attempt would end at once without a word.
            wait_for(lambda: killed_every(exe), "romwright.exe killed")
        finally:
            # The driver would wait out its own limit for a program that is gone.
            driver.kill()
            driver.wait()
        assert os.path.getsize(partial) < os.path.getsize(os.path.join(folder, IMAGE)), "a partial image is left"

        handheld.set("ftp.rate", "0")
        lines = run_pc_side(build, folder, handheld.addr, str(tmp_path), lambda _: None)

        assert [line for line in lines if line.startswith("step: ")][-1] == "step: Setup completed."
        assert lines[-1] == "romwright.exe ended"
        for name in (PACKAGE, IMAGE):
            with open(os.path.join(folder, name), "rb") as sent, open(documents(root, name), "rb") as arrived:
                assert sent.read() == arrived.read(), f"{name} arrived whole"
