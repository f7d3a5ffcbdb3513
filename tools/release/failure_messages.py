"""Every message an owner may meet, what it means and what to do next, for the
read-me. The PC's texts are named by their string table identifiers and read
from the shipped romwright.exe; the handheld's are checked against the shipped
program, so the read-me cannot quote a text that either program does not show."""

# (identifier in pc/res/resource.h, when it appears and what it means, what to do)
PC_MESSAGES = [
    ("IDS_BAD_IMAGE",
     "romwright.exe cannot read ospack.vrom in its own folder, or finds no firmware version in it.",
     "Keep every file of this folder together, unpacked from the zip (not run from inside it), "
     "and check them as the section \"Checking the files\" tells. Then start romwright.exe again."),
    ("IDS_SYNC_RUNNING",
     "The Meridane for QV synchronisation software is running on the PC; the two cannot work at once.",
     "Close it, also from the icons next to the clock, then start romwright.exe again."),
    ("IDS_SOCKETS_FAILED",
     "Windows did not let romwright.exe use the network.",
     "Restart the PC and try again. If it comes back, check that networking is installed and working."),
    ("IDS_CONNECT_FAILED",
     "The PC did not reach the handheld. Nothing was sent.",
     "Check that the handheld is on and seated in the docking station, that the docking station is "
     "connected to the PC and its link is up, and that the address under IP Setting is the handheld's. "
     "Then click Update again."),
    ("IDS_COPY_FAILED",
     "The PC reached the handheld but could not copy both files to it, or the handheld did not keep them "
     "whole. What was copied has been removed again, unless the PC could no longer reach the "
     "handheld: then it stays until the next attempt (see \"If the handheld is taken away during the "
     "copy\").",
     "Free at least 17 MB in the handheld's internal storage, keep the handheld in the docking station, "
     "and click Update again. If Windows Firewall blocks romwright.exe, allow it: the copy runs over a "
     "connection that the handheld opens to the PC."),
    ("IDS_INSTALL_FAILED",
     "The files were copied, but the handheld did not accept the request to install and start the "
     "update program. The handheld may have been taken out of the docking station or switched off "
     "after the copy, or its bridge password is other than the one the PC uses.",
     "Check that the handheld is on and seated in the docking station, then click Update again. If the "
     "message comes back, set the bridge password: close romwright.exe, run romwright.exe /password from "
     "a command prompt in this folder (see \"The bridge password\" above), then start romwright.exe again and "
     "click Update."),
    ("IDS_WORKER_FAILED",
     "Windows could not start the part of romwright.exe that does the update.",
     "Close other applications on the PC and click Update again."),
    ("IDS_PASSWORD_BAD_CHARACTER",
     "romwright.exe /password: what was typed holds a line break, a tab or another control character.",
     "Type the password again without them."),
    ("IDS_PASSWORD_NOT_SAVED",
     "romwright.exe /password: Windows did not let the password be stored for your account. "
     "Nothing was changed.",
     "Try again; if it comes back, sign in to Windows with your own account and try again."),
]

# (text as the handheld shows it, what it means, what to do)
DEVICE_MESSAGES = [
    ("This Application is only for QV-7300.",
     "The handheld is not a QV-7300.",
     "Do not update it with this release."),
    ("Use AC adapter, during operating \nthis application.",
     "The handheld is running on its battery.",
     "Connect the AC adapter to the back of the docking station, then run romwright.exe on the PC again."),
    ("Image file is not Found.",
     "The update image is not on the handheld.",
     "Run romwright.exe on the PC again: it copies the image again."),
    ("Image file for updating are \ndamaged.",
     "The update image on the handheld is damaged.",
     "Check the files on the PC (see \"Checking the files\"), then run romwright.exe again."),
    ("Image file for updating are \nnot for QV-7300.",
     "The update image is for another model.",
     "Do not use it: get the release made for the QV-7300."),
]


class MissingMessage(Exception):
    pass


def pc_messages(string_table, resource_ids):
    """[(text, meaning, what to do)] with the texts from the program's table."""
    found = []
    for name, meaning, next_step in PC_MESSAGES:
        text = string_table.get(resource_ids.get(name))
        if text is None:
            raise MissingMessage(f"romwright.exe has no string {name}")
        found.append((text, meaning, next_step))
    return found


def device_messages(program):
    """[(text, meaning, what to do)], each text found in the program's bytes."""
    for text, _meaning, _next in DEVICE_MESSAGES:
        if b"\0" + text.encode("ascii") + b"\0" not in program:
            raise MissingMessage(f"the device updater does not show {text!r}")
    return list(DEVICE_MESSAGES)
