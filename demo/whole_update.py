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
import os
import subprocess
import sys
import tempfile

# The repository, not this folder, is where imports start.
sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The docked handheld's USB network link and the time it takes to unpack and start.
DEMO_RATE = 1_500_000
DEMO_CALL_DELAY_S = 1.5


def parse_options():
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
    return args


def main():
    args = parse_options()
    if args.check_options:
        return 0
    # Only now: the run reads the system's facts, which a build generates, and
    # the options are checked before anything is built.
    from demo.by_hand import by_hand
    from demo.narrator import Narrator
    from tests.support.build import Build
    from tests.support.update_run import whole_update
    from tests.support.waiting import UpdateFailed

    workdir = args.workdir or tempfile.mkdtemp(prefix="romwright-update-")
    if os.path.exists(workdir) and os.listdir(workdir):
        sys.exit(f"{workdir} is not empty")
    os.makedirs(workdir, exist_ok=True)
    try:
        if args.by_hand:
            by_hand(workdir, Build(), args.rate, args.call_delay)
            print(f"logs: {workdir}")
            return 0
        narrator = Narrator(print)
        result = whole_update(workdir, say=narrator, rate=args.rate, call_delay=args.call_delay)
    except (UpdateFailed, subprocess.CalledProcessError) as e:
        print(f"update failed: {e}", file=sys.stderr)
        return 1
    print("Each state and how long it lasted:")
    for line in narrator.summary():
        print("  " + line)
    print(f"contact sheet: {result['contact_sheet']}")
    print(f"index:         {result['index']}")
    print(f"screenshots and logs: {workdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
