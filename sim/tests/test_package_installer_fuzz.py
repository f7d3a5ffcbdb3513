"""The package installer over packages of any members (names, kinds, sizes,
modes), any control file and damaged bytes, drawn by Hypothesis: it always
answers with one of its answers, and a package it refuses leaves the device
root as it was. CI runs it for a few seconds; scripts/fuzz runs it longer
(ROMWRIGHT_FUZZ_SECONDS)."""

import io
import gzip
import os
import stat
import tarfile
import time

from hypothesis import HealthCheck, Phase, given, settings, strategies as st

from sim import package_installer
from sim.commands import COMMAND_OKAY, CommandTable
from sim.device_root import DeviceRoot
from sim.switchboard import Switchboard
from sim.tests.package_files import CONTROL, GOOD_DATA, PACKAGE_PATH, package_with_data, targz

SECONDS = float(os.environ.get("ROMWRIGHT_FUZZ_SECONDS", "2"))
LIMIT = 1 << 16
ANSWERS = {COMMAND_OKAY, package_installer.MALFORMED, package_installer.TOO_LARGE, package_installer.NOT_INSTALLED}

# Pieces of names: the package's own folders, the simulator's files, ways out
# and bytes a name may not hold.
PIECES = ["opt", "QtPalmtop", "bin", "romwright", "home", "root", "Documents", "usr", "lib", "ipkg", "info",
          "firmware", "rom.bin", "platform.log", "proc", "apm", "..", ".", "", "a b", "a\0b", "\udcff", "é", "x" * 300]
LEADS = ["./", "/", ""]
KINDS = [tarfile.REGTYPE, tarfile.DIRTYPE, tarfile.SYMTYPE, tarfile.LNKTYPE, tarfile.FIFOTYPE, tarfile.CHRTYPE]
LINKS = ["", "/etc/passwd", "../x", "opt", "opt/QtPalmtop/bin/romwright"]
CONTROLS = [CONTROL, b"", b"Package: ..\nVersion: 1\nArchitecture: arm\n", b"Package: a/b\nVersion: 1\nArchitecture: arm\n",
            b"Package: \xff\nVersion: 1\nArchitecture: arm\n", b"Package: qpe\nArchitecture: arm\n", b"\0" * 8]


class Choices:
    """Choices read from the drawn bytes, one byte each (zero once they run out):
    Hypothesis draws and shrinks one string of bytes, which is quick."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def byte(self):
        self.at += 1
        return self.data[self.at - 1] if self.at <= len(self.data) else 0

    def pick(self, choices):
        return choices[self.byte() % len(choices)]

    def bytes(self, most):
        n = self.byte() % (most + 1)
        self.at += n
        return self.data[self.at - n:self.at]


def package_from(data):
    """A package, and perhaps damaged bytes of it, made from the choices the bytes give."""
    c = Choices(data)
    entries = []
    for _ in range(c.byte() % 7):
        name = c.pick(LEADS) + "/".join(c.pick(PIECES) for _ in range(1 + c.byte() % 4))
        entries.append((name, c.pick(KINDS), c.bytes(32), c.byte() << 4 | c.byte() & 0xF, c.pick(LINKS)))
    control = c.pick(CONTROLS)
    if c.byte() % 2:
        blob = targz(GOOD_DATA + [(n, b, m) for n, k, b, m, _ in entries if k == tarfile.REGTYPE])
    else:
        blob = data_archive(entries)
    package = package_with_data(blob, control)
    damage, at = c.byte() % 4, (c.byte() << 8 | c.byte()) % (len(package) + 1)
    if damage == 1:
        return package[:at]
    if damage == 2 and at < len(package):
        return package[:at] + bytes([c.byte()]) + package[at + 1:]
    return package


def data_archive(entries):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, kind, body, mode, link in entries:
            info = tarfile.TarInfo(name)
            info.type, info.mode = kind, mode
            if "\0" in name:
                info.pax_headers = {"path": name}
            if kind in (tarfile.SYMTYPE, tarfile.LNKTYPE):
                info.linkname = link
            if kind == tarfile.REGTYPE:
                info.size = len(body)
                tar.addfile(info, io.BytesIO(body))
            else:
                tar.addfile(info)
    return gzip.compress(raw.getvalue())


def tree(folder):
    """Every entry below folder: its kind, and for a file its size and identity."""
    entries = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            info = os.lstat(path)
            # A folder's own times change when something made in it is taken away again.
            kind = stat.S_IFMT(info.st_mode)
            entries[path] = (kind,) if kind == stat.S_IFDIR else (kind, info.st_size, info.st_ino, info.st_mtime_ns)
    return entries


def test_any_package_is_answered_and_a_refused_one_leaves_nothing(tmp_path):
    root = DeviceRoot(str(tmp_path / "root"))
    root.lay_out()
    board, commands = Switchboard(), CommandTable()
    package_installer.Service(board, commands, root, "127.0.5.9")
    board.set("installer.unpack_limit", str(LIMIT))
    untouched = tree(str(tmp_path))
    count = [0]

    @settings(max_examples=500, deadline=None, database=None, phases=[Phase.generate, Phase.shrink],
              suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.function_scoped_fixture])
    @given(st.binary(max_size=400))
    def one_package(choices):
        count[0] += 1
        data = package_from(choices)
        with open(root.resolve(PACKAGE_PATH), "wb") as f:
            f.write(data)
        before, recorded = tree(str(tmp_path)), board.get("installer.installed")
        answer = commands.dispatch("QPE/Package", "installPackage(QString)", PACKAGE_PATH)
        assert answer in ANSWERS
        after = tree(str(tmp_path))
        if answer != COMMAND_OKAY:
            assert after == before, "a refused package changed the device root"
            assert board.get("installer.installed") == recorded
            return
        # Installed: only below the root, and taken away again for the next package.
        assert all(path.startswith(root.path + os.sep) for path in set(after) - set(before))
        for path in sorted(set(after) - set(untouched), reverse=True):
            if path == root.resolve(PACKAGE_PATH):
                continue
            os.rmdir(path) if stat.S_ISDIR(after[path][0]) else os.remove(path)

    deadline = time.monotonic() + SECONDS
    start = time.monotonic()
    while time.monotonic() < deadline:
        one_package()
    spent = time.monotonic() - start
    print(f"\npackage_installer_fuzz: {count[0]} inputs, {count[0] / spent:.0f} a second")
