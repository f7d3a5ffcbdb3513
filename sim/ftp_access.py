"""What FTP clients may do where in the device root.

The simulator runs on the developer's machine, so its FTP server is narrower
than the handheld's: clients write only below /home/root/Documents (where the
PC updater uploads), read elsewhere, and never reach the files that stand in
for the firmware (the flash, the hand-off window, the platform log). Changing
a file's mode is never allowed, so nothing uploaded becomes executable.

Letters are the FTP library's permissions: e l r read, a d f m w T write, M chmod.
"""

import os

from sim.device_root import DOCUMENTS, is_simulators_own

READING = set("elr")
WRITING = set("adfmwT")


def device_relative(root, path):
    """The path below the root with links resolved, as parts; None outside it."""
    relative = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    if relative == os.pardir or relative.startswith(os.pardir + os.sep):
        return None
    return [] if relative == os.curdir else relative.split(os.sep)


def reachable(root, path):
    parts = device_relative(root, path)
    return parts is not None and not is_simulators_own(parts)


def below_documents(parts):
    documents = DOCUMENTS.split("/")
    return len(parts) > len(documents) and parts[:len(documents)] == documents


def may(root, perm, path):
    """Whether an FTP client may use perm on path (a host path in the root)."""
    if not reachable(root, path):
        return False
    if perm in READING:
        return True
    return perm in WRITING and below_documents(device_relative(root, path))
