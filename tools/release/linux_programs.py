"""The PC updater for Linux as a release ships it, once for each processor:
its name in the release, what readelf shows it needs (no library, which
kernel), and which packages' archives its linker map shows it contains, so
that the read-me and the licence notes say what this build is, not what
someone once wrote down."""

import os
import re
import subprocess

from tools.release.readelf import readelf

PROGRAM = "romwright-pc"

# (preset, the name in the release, readelf's machine, how owners know it).
# The name ends as `uname -m` prints the machine, beside the Windows program
# and both files, where the program looks for them wherever it is run from.
BUILDS = [
    ("linux", f"{PROGRAM}-linux-x86_64", "Advanced Micro Devices X86-64", "a 64-bit PC (x86-64, amd64)"),
    ("linux-arm64", f"{PROGRAM}-linux-aarch64", "AArch64", "a 64-bit ARM board (aarch64, arm64)"),
]


class NotShippable(Exception):
    pass


def _readelf(path, option, shown_as):
    return readelf(path, option, shown_as, NotShippable)


def oldest_kernel(path, shown_as, machine):
    """The oldest Linux the program runs on, as X.Y, once readelf shows it is
    one of machine, linked statically and stripped."""
    header = _readelf(path, "-h", shown_as)
    found = re.search(r"^\s*Machine:\s*(.+?)\s*$", header, re.M)
    if not found or found.group(1) != machine:
        raise NotShippable(f"{shown_as} is not a program for {machine}")
    needed = re.findall(r"Shared library: \[([^\]]+)\]", _readelf(path, "-d", shown_as))
    if needed or re.search(r"^\s*INTERP\s", _readelf(path, "-l", shown_as), re.M):
        raise NotShippable(f"{shown_as} is linked dynamically (it needs {', '.join(needed) or 'a loader'}): "
                           "a program that ships needs no library of the PC's")
    sections = _readelf(path, "-S", shown_as)
    if re.search(r"\]\s+\.(symtab|debug_info)\s", sections):
        raise NotShippable(f"{shown_as} is not stripped")
    kernel = re.search(r"OS: Linux, ABI: ([0-9]+)\.([0-9]+)\.([0-9]+)", _readelf(path, "-n", shown_as))
    if not kernel:
        raise NotShippable(f"readelf does not show the oldest Linux kernel {shown_as} runs on")
    return f"{kernel.group(1)}.{kernel.group(2)}" + (f".{kernel.group(3)}" if kernel.group(3) != "0" else "")


def linked_files(linker_map):
    """The files outside the build that went into the program, as the linker
    map shows them: the archives any member was taken from and the objects
    loaded whole, by normalised absolute path."""
    taken = set()
    in_members = False
    for line in linker_map.splitlines():
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and re.match(r"(Discarded input sections|Memory Configuration|Allocating common)", line):
            in_members = False
        member = re.match(r"(\S+\.a)\([^)]+\)", line) if in_members else None
        if member:
            taken.add(member.group(1))
        loaded = re.match(r"LOAD (\S+\.o)$", line)
        if loaded:
            taken.add(loaded.group(1))
    return sorted({os.path.normpath(path) for path in taken if os.path.isabs(path)})


def _dpkg(*args):
    return subprocess.run(["dpkg-query", *args], capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))


def packages(files, shown_as):
    """[(package, version, source package, source version, [file names])]
    that the files were installed by, in the order of the packages' names."""
    by_package = {}
    for path in files:
        owner = _dpkg("-S", path)
        if owner.returncode != 0:
            raise NotShippable(f"{shown_as} contains {path}, which no Debian package installed: the release "
                               "cannot tell its licence")
        package = owner.stdout.split(":")[0].strip()
        by_package.setdefault(package, []).append(os.path.basename(path))
    found = []
    for package in sorted(by_package):
        fields = _dpkg("-W", "-f", "${Version}\t${source:Package}\t${source:Version}", package).stdout.split("\t")
        if len(fields) != 3:
            raise NotShippable(f"dpkg-query does not show the version of {package}")
        found.append((package, *fields, sorted(by_package[package])))
    return found
