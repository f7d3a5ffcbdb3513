"""Updater packages built in the tests: good ones and ones damaged on purpose."""

import gzip
import io
import os
import subprocess
import tarfile

from cmake import facts


PACKAGE_PATH = facts.REMOTE_PACKAGE_PATH
CONTROL = f"Package: {facts.PACKAGE_NAME}\nVersion: {facts.PACKAGE_VERSION}\nArchitecture: arm\nDescription: test\n".encode()
INSTALLED = f"{facts.PACKAGE_NAME}\t{facts.PACKAGE_VERSION}\n".encode()


def targz(members):
    """members: [(name, bytes, or None for a folder, or str for a link to it, mode)]"""
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, body, mode in members:
            info = tarfile.TarInfo(name)
            info.mode = mode
            if "\0" in name:
                info.pax_headers = {"path": name}  # the plain header would end the name there
            if body is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            elif isinstance(body, str):
                info.type = tarfile.SYMTYPE
                info.linkname = body
                tar.addfile(info)
            else:
                info.size = len(body)
                tar.addfile(info, io.BytesIO(body))
    return gzip.compress(raw.getvalue())


def ar(members):
    out = bytearray(b"!<arch>\n")
    for name, body in members:
        out += f"{name + '/':<16}{0:<12}{0:<6}{0:<6}{100644:<8}{len(body):<10}`\n".encode()
        out += body + (b"\n" if len(body) & 1 else b"")
    return bytes(out)


def package(data_members, control=CONTROL, names=("debian-binary", "control.tar.gz", "data.tar.gz"), form="ar"):
    """form: "ar", or "tar" for the gzipped tar of ./debian-binary and the rest."""
    bodies = [b"2.0\n", targz([("./control", control, 0o644)]), targz(data_members)]
    if form == "tar":
        return targz([("./" + name, body, 0o644) for name, body in zip(names, bodies)])
    return ar(list(zip(names, bodies)))


GOOD_DATA = [
    ("./opt", None, 0o755),
    ("./opt/QtPalmtop/bin/romwright", b"#!/bin/sh\nexit 0\n", 0o755),
    ("./opt/QtPalmtop/apps/Applications/romwright.desktop", b"[Desktop Entry]\nExec=romwright\n", 0o644),
]


def corrupt_compression(blob):
    """A gzip stream whose compressed data is damaged past its header."""
    damaged = bytearray(blob)
    for i in range(12, min(len(damaged) - 8, 40)):
        damaged[i] ^= 0xFF
    return bytes(damaged)


def package_with_data(data_blob, control=CONTROL):
    return ar([("debian-binary", b"2.0\n"), ("control.tar.gz", targz([("./control", control, 0o644)])),
               ("data.tar.gz", data_blob)])


def sparse_package(folder, hole_size, tar_format):
    """A package whose data archive, made by GNU tar with --sparse, holds
    GOOD_DATA and ./opt/hole: hole_size bytes that are all hole, stored in a few."""
    for name, body, mode in GOOD_DATA:
        path = os.path.join(folder, name)
        if body is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(body)
        os.chmod(path, mode)
    with open(os.path.join(folder, "opt", "hole"), "wb") as f:
        f.truncate(hole_size)
    data = subprocess.run(["tar", "-C", folder, f"--format={tar_format}", "--sparse", "-czf", "-", "."],
                          check=True, capture_output=True).stdout
    return package_with_data(data)
