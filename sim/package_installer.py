"""The handheld's package installer behind "QPE/Package installPackage(QString)".

A package holds debian-binary ("2.0"), control.tar.gz (holding ./control) and
data.tar.gz (the files, relative to the root), in that order, either as a
gzipped tar of ./debian-binary, ./control.tar.gz, ./data.tar.gz (the form the
handheld's installer of its era reads) or as an ar archive (which later
installers also read). Only packages
under /home/root/Documents are installed, where the PC uploads them. The
archive is checked whole before anything is written: no member may leave the
device root, reach the files that stand for the machine (the firmware folder,
the platform log), hold a NUL, or be anything but a folder or a plain file
(a sparse one unpacks to more than it stores), and all of it together may not
unpack to more than installer.unpack_limit bytes. The
files are then written beside their places and renamed into them only once all
are written, so a failure leaves nothing half-installed.
"""

import errno
import hashlib
import io
import logging
import os
import posixpath
import tarfile
import tempfile
import zlib

from sim.commands import COMMAND_OKAY
from sim.device_root import DOCUMENTS, is_simulators_own
from sim.event_log import shown
from sim.switchboard import COUNT, declare_all, described

AR_MAGIC = b"!<arch>\n"
GZIP_MAGIC = b"\x1f\x8b"
MEMBERS = ["debian-binary", "control.tar.gz", "data.tar.gz"]
INFO_FOLDER = "/usr/lib/ipkg/info"
DEFAULT_UNPACK_LIMIT = 64 << 20
CHUNK = 1 << 16

NOT_FOUND = "500 Package not found"
REFUSED = "500 Package path refused"
MALFORMED = "500 Package is malformed"
TOO_LARGE = "500 Package is too large"
NOT_INSTALLED = "500 Package could not be installed"

log = logging.getLogger("installer")


class MalformedPackage(Exception):
    pass


class PackageTooLarge(MalformedPackage):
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


class UnpackBudget:
    """Bytes a package may still unpack to, across its archives."""

    def __init__(self, limit):
        self.limit = limit
        self.used = 0

    def spend(self, size):
        self.used += size
        if self.used > self.limit:
            raise PackageTooLarge(f"unpacks to more than {self.limit} bytes")


# What a damaged archive raises from the tar and gzip readers.
UNREADABLE = (OSError, EOFError, zlib.error, tarfile.TarError, ValueError, UnicodeError)


def tar_members(data, budget):
    """[(name, bytes)] of a gzipped tar of plain files, in order, names
    without their leading ./; what it unpacks to is counted first."""
    members = []
    try:
        with tarfile.open(fileobj=io.BytesIO(data), mode="r|gz") as archive:
            counted = 0
            for info in archive:
                budget.spend(archive.offset - counted + info.size)
                counted = archive.offset + info.size
                if not info.isreg() or info.issparse():
                    raise MalformedPackage(f"outer member is not a plain file: {shown(info.name)}")
                name = info.name[2:] if info.name.startswith("./") else info.name
                members.append((name, archive.extractfile(info).read()))
    except UNREADABLE as e:
        raise MalformedPackage(f"unreadable archive: {e}") from None
    return members


def package_members(data, budget):
    """[(name, bytes)] of either form of package."""
    if data.startswith(GZIP_MAGIC):
        return tar_members(data, budget)
    return ar_members(data)


def checked_name(raw):
    if "\0" in raw:
        raise MalformedPackage(f"member name holds a NUL: {shown(raw)}")
    try:
        raw.encode("utf-8")  # as the package's file list records it
    except UnicodeEncodeError:
        raise MalformedPackage(f"member name is not UTF-8: {shown(raw)}") from None
    name = posixpath.normpath(raw)
    if name.startswith("/") or name == ".." or name.startswith("../"):
        raise MalformedPackage(f"member leaves the root: {shown(raw)}")
    if is_simulators_own(name.split("/")):
        raise MalformedPackage(f"member reaches the simulator's own files: {shown(raw)}")
    return name


class Layout:
    """The folders and files of one archive: a name may come once, and only a
    folder may hold other members, so putting the files in place cannot fail
    on the package's own members."""

    def __init__(self):
        self._files = set()
        self._folders = set()

    def add(self, name, is_folder):
        if name == ".":
            return
        if name in self._files or (name in self._folders and not is_folder):
            raise MalformedPackage(f"member comes twice: {shown(name)}")
        parent = posixpath.dirname(name)
        while parent:
            if parent in self._files:
                raise MalformedPackage(f"member below a file: {shown(name)}")
            parent = posixpath.dirname(parent)
        (self._folders if is_folder else self._files).add(name)


def check_members(blob, budget):
    """Checks every member of a gzipped tar, read as a stream: what it unpacks
    to (headers and bodies) is counted before a body is read."""
    try:
        with tarfile.open(fileobj=io.BytesIO(blob), mode="r:gz") as archive:
            counted, layout = 0, Layout()
            while (info := archive.next()) is not None:
                budget.spend(archive.offset - counted)
                counted = archive.offset
                if info.issparse():
                    raise MalformedPackage(f"sparse member, larger unpacked than stored: {shown(info.name)}")
                if not (info.isdir() or info.isreg()):
                    raise MalformedPackage(f"unsupported member type: {shown(info.name)}")
                layout.add(checked_name(info.name), info.isdir())
                archive.members.clear()  # the archive's own list of members is not kept
    except UNREADABLE as e:
        raise MalformedPackage(f"unreadable archive: {e}") from None


def copy_body(source, destination):
    """Streams a member's body into an open file; its sha256."""
    digest = hashlib.sha256()
    while True:
        try:
            chunk = source.read(CHUNK)
        except UNREADABLE as e:
            raise MalformedPackage(f"unreadable archive: {e}") from None
        if not chunk:
            return digest.hexdigest()
        digest.update(chunk)
        destination.write(chunk)


def streamed_members(blob):
    """(normalized name, TarInfo, archive) of each member of a gzipped tar, in
    order, read once from start to end; the body is read from the archive."""
    try:
        with tarfile.open(fileobj=io.BytesIO(blob), mode="r|gz") as archive:
            for info in archive:
                name = checked_name(info.name)
                if name != ".":
                    yield name, info, archive
    except UNREADABLE as e:
        raise MalformedPackage(f"unreadable archive: {e}") from None


def parse_control(text):
    fields = {}
    for line in text.splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    return fields


def read_package(data, limit):
    """(control fields, control text, data archive), or MalformedPackage.
    Every member of both archives is checked; nothing is written."""
    budget = UnpackBudget(limit)
    members = package_members(data, budget)
    if [name for name, _ in members] != MEMBERS:
        raise MalformedPackage("members are not " + ", ".join(MEMBERS))
    if members[0][1].strip() != b"2.0":
        raise MalformedPackage("unknown package format version")
    control_blob, data_blob = members[1][1], members[2][1]
    check_members(control_blob, budget)
    body = io.BytesIO()
    for name, info, archive in streamed_members(control_blob):
        if name == "control" and info.isreg():
            copy_body(archive.extractfile(info), body)
    if not body.getvalue():
        raise MalformedPackage("no control file")
    text = body.getvalue().decode("utf-8", "replace")
    fields = parse_control(text)
    for key in ("Package", "Version", "Architecture"):
        if not fields.get(key):
            raise MalformedPackage(f"control file lacks {key}")
    package = fields["Package"]
    if "/" in package or package in (".", "..") or not package.isprintable():
        raise MalformedPackage(f"bad package name: {shown(package)}")
    check_members(data_blob, budget)
    return fields, text, data_blob


def is_documents_path(path):
    if not path.startswith("/") or ".." in path.split("/") or "\0" in path:
        return False
    return posixpath.normpath(path).startswith("/" + DOCUMENTS + "/")


class Installation:
    """The files of one package written beside their places, then put in place
    together; undone whole if anything fails before that."""

    def __init__(self):
        self._made_folders = []
        self._staged = []  # (temporary path, final path)

    def folder(self, path):
        if os.path.isdir(path):
            return
        parent = os.path.dirname(path)
        if parent != path:
            self.folder(parent)
        os.mkdir(path)  # fails on a file in the way: nothing is overwritten by a folder
        self._made_folders.append(path)

    def stage(self, target, write, mode=0o644):
        """write(file) fills the new content of target; returns what it returns."""
        if os.path.isdir(target) and not os.path.islink(target):
            raise IsADirectoryError(errno.EISDIR, "a folder is in the way", target)
        self.folder(os.path.dirname(target))
        handle, temporary = tempfile.mkstemp(dir=os.path.dirname(target), prefix=".installing-")
        self._staged.append((temporary, target))
        os.fchmod(handle, mode)
        with os.fdopen(handle, "wb") as f:
            return write(f)

    def commit(self):
        for temporary, target in self._staged:
            os.replace(temporary, target)
        self._staged = []

    def undo(self):
        for temporary, _ in self._staged:
            try:
                os.remove(temporary)
            except OSError:
                pass
        for folder in reversed(self._made_folders):
            try:
                os.rmdir(folder)
            except OSError:
                pass


def inside(root, path):
    real = os.path.realpath(path)
    return real == root or real.startswith(root + os.sep)


SETTINGS = [
    ("installer.unpack_limit", DEFAULT_UNPACK_LIMIT, COUNT, "the most bytes a package may unpack to; a larger one "
     "is refused"),
]
RECORDINGS = [
    ("installer.installed", "one line per installed package: name, version, TAB-separated"),
]
__doc__ = (__doc__ or "") + described(SETTINGS, RECORDINGS)


class Service:
    def __init__(self, board, commands, root, host):
        self._board = board
        self._root = root
        declare_all(board, SETTINGS, RECORDINGS)
        commands.register("QPE/Package", "installPackage(QString)", self.install)

    def start(self):
        pass

    def stop(self):
        pass

    def install(self, path):
        answer, why = self._install(path)
        log.info("install %s: %s%s", shown(path), answer, f" ({why})" if why else "")
        return answer

    def _install(self, path):
        if not is_documents_path(path):
            return REFUSED, "not a package in Documents"
        limit = int(self._board.value("installer.unpack_limit"))
        try:
            with open(self._root.resolve(path), "rb") as f:
                data = f.read(limit + 1)
        except (OSError, ValueError) as e:
            return NOT_FOUND, getattr(e, "strerror", None) or str(e)
        try:
            if len(data) > limit:
                raise PackageTooLarge(f"larger than {limit} bytes")
            fields, control_text, data_blob = read_package(data, limit)
        except PackageTooLarge as e:
            return TOO_LARGE, str(e)
        except MalformedPackage as e:
            return MALFORMED, str(e)
        try:
            installed = self._write(fields, control_text, data_blob)
        except MalformedPackage as e:
            return MALFORMED, str(e)
        except OSError as e:
            return NOT_INSTALLED, f"{e.strerror or e}: {shown(e.filename or '')}"
        self._board.record("installer.installed", f"{fields['Package']}\t{fields['Version']}\n".encode())
        return COMMAND_OKAY, f"{fields['Package']} {fields['Version']}, {len(installed)} files"

    def _write(self, fields, control_text, data_blob):
        root = os.path.realpath(self._root.path)
        installation = Installation()
        digests, installed = {}, []
        try:
            for name, info, archive in streamed_members(data_blob):
                target = self._root.resolve("/" + name)
                if not inside(root, os.path.dirname(target)):
                    raise MalformedPackage(f"member leads out of the root: {shown(name)}")
                if info.isdir():
                    installation.folder(target)
                    continue
                digests[target] = installation.stage(
                    target, lambda f: copy_body(archive.extractfile(info), f), info.mode & 0o755)
                installed.append("/" + name)
            info_folder = self._root.resolve(INFO_FOLDER)
            package = fields["Package"]
            installation.stage(os.path.join(info_folder, package + ".control"),
                               lambda f: f.write(control_text.encode("utf-8")))
            installation.stage(os.path.join(info_folder, package + ".list"),
                               lambda f: f.write("".join(p + "\n" for p in installed).encode("utf-8")))
            installation.commit()
        except BaseException:
            installation.undo()
            raise
        for target, digest in digests.items():
            self._root.installed.add(target, digest)
        return installed
