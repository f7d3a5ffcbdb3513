"""The demo by hand: the simulated handheld and romwright.exe on the user's
display, and the user clicks."""

import os

from tests.support.pc_side import let_window_manager_manage, prepare_pc_folder, wine
from tests.support.update_run import simulator_settings, start_handheld
from tests.support.waiting import UpdateFailed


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
        with start_handheld(os.path.join(workdir, "handheld"), settings, log, build.package) as handheld:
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
