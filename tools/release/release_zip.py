"""The release's zip, the same bytes from the same files: members in a fixed
order with one fixed time and fixed attributes, whatever the files on disk
say about when and by whom they were made."""

import hashlib
import os
import stat
import time
import zipfile

ZIP_EARLIEST = 315532800  # 1980-01-01, the first time a zip can hold
UNIX = 3
MS_DOS_DIRECTORY = 0x10


def _stamp(epoch):
    return time.gmtime(max(epoch, ZIP_EARLIEST))[:6]


def _entry(name, mode, epoch):
    info = zipfile.ZipInfo(name, date_time=_stamp(epoch))
    info.create_system = UNIX
    info.external_attr = mode << 16
    return info


def write_zip(path, folder, top, modes, epoch):
    """Zips folder's files under the name top/. modes: {relative path: mode}
    for every file, which also fixes what goes in; folders are 0755."""
    folders = sorted({os.path.dirname(name) for name in modes} - {""})
    with zipfile.ZipFile(path, "w") as archive:
        for name in [""] + folders:
            info = _entry(f"{top}/{name}/".replace("//", "/"), stat.S_IFDIR | 0o755, epoch)
            info.external_attr |= MS_DOS_DIRECTORY
            archive.writestr(info, b"")
        for name in sorted(modes):
            info = _entry(f"{top}/{name}", stat.S_IFREG | modes[name], epoch)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


def member_sha256(path, member):
    """The SHA-256 of one member of a zip, or None when it cannot be read."""
    try:
        with zipfile.ZipFile(path) as archive:
            return hashlib.sha256(archive.read(member)).hexdigest()
    except (OSError, KeyError, zipfile.BadZipFile):
        return None
