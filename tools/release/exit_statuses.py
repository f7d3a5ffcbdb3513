"""romwright-pc's exit statuses for the read-me: the numbers from the
program's source (pc/cli/ExitStatus.h), each with the line the shipped
program's --help prints for it, and what an owner does next. The release
stops where the three do not agree, so the read-me cannot list a status the
program does not have or leave one out."""

import os
import re
import subprocess

from tools.release.builds import REPO

EXIT_STATUS_HEADER = os.path.join(REPO, "pc", "cli", "ExitStatus.h")

# What to do after each status, by its name in ExitStatus.h.
NEXT_STEPS = {
    "exitUpdated": "Go on on the handheld, from step 6 of \"The update, step by step\".",
    "exitDeclined": "Nothing was done. Run it again when you are ready.",
    "exitUsage": "Nothing was done. The program said what was wrong; --help lists the options.",
    "exitBadFiles": "Nothing was sent. Keep the files of this folder together as the zip unpacked them and "
                    "check them (see \"Checking the files\"), or name them with --image and --package.",
    "exitNoDevice": "Nothing was sent. Check that the handheld is on and seated in the docking station, that "
                    "the link is up with an address beside the handheld's (see \"Bringing the link up on "
                    "Linux\") and that --address, if you gave it, is the handheld's.",
    "exitTransfer": "See the message it printed under \"Messages on the PC\". If a firewall runs on the PC, "
                    "let the handheld's connections in on the link (see \"Bringing the link up on Linux\").",
    "exitInstall": "See the message it printed under \"Messages on the PC\". If the handheld's bridge password "
                   "was changed, give it with --password-file FILE or --ask-password.",
    "exitLocal": "Nothing was sent. Name a log file in a folder you may write to, or a password file you may "
                 "read.",
    "exitStopped": "What this run had sent was removed. Run it again when you are ready; if it says files may "
                   "remain, the next run replaces them.",
}


class StatusesDisagree(Exception):
    pass


def source_statuses(header_text):
    """[(number, name)] as the enum in ExitStatus.h defines them."""
    return [(int(number), name) for name, number in re.findall(r"^\s*(exit\w+)\s*=\s*(\d+)\s*,", header_text, re.M)]


def help_statuses(help_text):
    """{number: line} of the "Exit status:" list in --help."""
    _before, found, after = help_text.partition("\nExit status:\n")
    if not found:
        return {}
    statuses = {}
    for line in after.splitlines():
        listed = re.match(r"\s+(\d+)\s+(.+)$", line)
        if not listed:
            break
        statuses[int(listed.group(1))] = listed.group(2)
    return statuses


def statuses(program):
    """[(number, what --help says, what to do)], from the shipped program
    (one that runs on this machine) and ExitStatus.h."""
    with open(EXIT_STATUS_HEADER, encoding="utf-8") as f:
        defined = source_statuses(f.read())
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if shown.returncode != 0:
        raise StatusesDisagree(f"{program} --help failed with exit status {shown.returncode}")
    said = help_statuses(shown.stdout)
    numbers = [number for number, _name in defined]
    if not defined or sorted(said) != sorted(numbers):
        raise StatusesDisagree(f"romwright-pc --help lists exit statuses {sorted(said)}, "
                               f"{os.path.relpath(EXIT_STATUS_HEADER, REPO)} defines {sorted(numbers)}")
    names = {name for _number, name in defined}
    if names != set(NEXT_STEPS):
        raise StatusesDisagree(f"tools/release/exit_statuses.py says what to do after {sorted(NEXT_STEPS)}, "
                               f"ExitStatus.h defines {sorted(names)}")
    return [(number, said[number], NEXT_STEPS[name]) for number, name in sorted(defined)]
