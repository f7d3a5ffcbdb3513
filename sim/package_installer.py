"""The handheld's package installer behind "QPE/Package installPackage(QString)".

A package is an ar archive of debian-binary ("2.0"), control.tar.gz (holding
./control) and data.tar.gz (the files, relative to the root). Only packages
under /home/root/Documents are installed, where the PC uploads them; the
archive is checked whole before anything is written, and no member may leave
the device root or be anything but a folder or a plain file.

Recordings:
  installer.installed  one line per installed package: name, version, TAB-separated.
"""

import gzip
import io
import os
import posixpath
import tarfile

from commands import COMMAND_OKAY
from device_root import DOCUMENTS

AR_MAGIC = b"!<arch>\n"
MEMBERS = ["debian-binary", "control.tar.gz", "data.tar.gz"]
INFO_FOLDER = "/usr/lib/ipkg/info"

NOT_FOUND = "500 Package not found"
REFUSED = "500 Package path refused"
MALFORMED = "500 Package is malformed"


class MalformedPackage(Exception):
    pass


def ar_members(data):
    """[(name, bytes)] of an ar archive, in order."""
    if not data.startswith(AR_MAGIC):
        raise MalformedPackage("not an ar archive")
    members, pos = [], len(AR_MAGIC)
    while pos < len(data):
        header = data[pos:pos + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            raise MalformedPackage("bad member header")
        name = header[:16].decode("ascii", "replace").rstrip().rstrip("/")
        try:
            size = int(header[48:58].decode("ascii").strip())
        except ValueError:
            raise MalformedPackage("bad member size") from None
        body = data[pos + 60:pos + 60 + size]
        if len(body) != size:
            raise MalformedPackage("member cut short")
        members.append((name, body))
        pos += 60 + size + (size & 1)
    return members


def tar_entries(blob):
    """[(normalized relative name, TarInfo, bytes or None)] of a gzipped tar."""
    try:
        archive = tarfile.open(fileobj=io.BytesIO(gzip.decompress(blob)), mode="r:")
        entries = []
        for info in archive.getmembers():
            name = posixpath.normpath(info.name)
            if name == ".":
                continue
            if name.startswith("/") or name == ".." or name.startswith("../"):
                raise MalformedPackage(f"member leaves the root: {info.name}")
            if info.isdir():
                entries.append((name, info, None))
            elif info.isreg():
                entries.append((name, info, archive.extractfile(info).read()))
            else:
                raise MalformedPackage(f"unsupported member type: {info.name}")
        return entries
    except (OSError, EOFError, tarfile.TarError) as e:
        raise MalformedPackage(str(e)) from None


def parse_control(text):
    fields = {}
    for line in text.splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    return fields


def read_package(data):
    """(control fields, control text, data entries) of a package, or MalformedPackage."""
    members = ar_members(data)
    if [name for name, _ in members] != MEMBERS:
        raise MalformedPackage("members are not " + ", ".join(MEMBERS))
    if members[0][1].strip() != b"2.0":
        raise MalformedPackage("unknown package format version")
    control = {name: body for name, _, body in tar_entries(members[1][1]) if body is not None}
    if "control" not in control:
        raise MalformedPackage("no control file")
    text = control["control"].decode("utf-8", "replace")
    fields = parse_control(text)
    for key in ("Package", "Version", "Architecture"):
        if not fields.get(key):
            raise MalformedPackage(f"control file lacks {key}")
    if "/" in fields["Package"] or fields["Package"] in (".", ".."):
        raise MalformedPackage("bad package name")
    return fields, text, tar_entries(members[2][1])


def is_documents_path(path):
    if not path.startswith("/") or ".." in path.split("/"):
        return False
    return posixpath.normpath(path).startswith("/" + DOCUMENTS + "/")


class Service:
    def __init__(self, board, commands, root, host):
        self._board = board
        self._root = root
        board.declare_record("installer.installed")
        commands.register("QPE/Package", "installPackage(QString)", self.install)

    def start(self):
        pass

    def stop(self):
        pass

    def install(self, path):
        if not is_documents_path(path):
            return REFUSED
        try:
            with open(self._root.resolve(path), "rb") as f:
                data = f.read()
        except (OSError, ValueError):
            return NOT_FOUND
        try:
            fields, control_text, entries = read_package(data)
        except MalformedPackage:
            return MALFORMED
        installed = []
        for name, info, body in entries:
            target = self._root.resolve("/" + name)
            if body is None:
                os.makedirs(target, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(body)
            os.chmod(target, info.mode & 0o755)
            installed.append("/" + name)
        info_folder = self._root.resolve(INFO_FOLDER)
        os.makedirs(info_folder, exist_ok=True)
        package = fields["Package"]
        with open(os.path.join(info_folder, package + ".control"), "w") as f:
            f.write(control_text)
        with open(os.path.join(info_folder, package + ".list"), "w") as f:
            f.write("".join(p + "\n" for p in installed))
        self._board.record("installer.installed", f"{package}\t{fields['Version']}\n".encode())
        return COMMAND_OKAY
