"""What the handheld's program in the package needs to run, read from the
program itself as readelf shows it (processor, kernel, libraries and their
symbol versions) and from the package's Depends, so that the read-me says
what this build needs, not what someone once wrote down."""

import re
import tempfile

from tools.release.readelf import readelf


class NeedsUnknown(Exception):
    pass


def _readelf(path, option):
    return readelf(path, option, "the handheld's program", NeedsUnknown)


def _one(pattern, text, what):
    found = re.search(pattern, text, re.M)
    if not found:
        raise NeedsUnknown(f"readelf does not show the handheld's program's {what}")
    return found.group(1)


def _newest(names):
    """The highest of symbol versions such as GLIBC_2.4 and GLIBC_2.34."""
    def number(name):
        return [int(part) for part in re.findall(r"[0-9]+", name)]
    return max(names, key=number)


def _newest_of_each(names):
    """The highest version of each family: GLIBCXX_3.4.21, CXXABI_1.3.9."""
    families = {}
    for name in names:
        families.setdefault(re.sub(r"[0-9.]+$", "", name), []).append(name)
    return [_newest(family) for family in families.values()]


def version_needs(readelf_v):
    """{library file: [the symbol versions the program needs of it]}."""
    needs = {}
    library = None
    for line in readelf_v.splitlines():
        named = re.search(r"\bFile: (\S+)", line)
        if named:
            library = named.group(1)
            needs.setdefault(library, [])
            continue
        version = re.search(r"\bName: (\S+)", line)
        if version and library:
            needs[library].append(version.group(1))
    return needs


def needs(program, depends):
    """[(what, needed)] for the program's bytes and the package's Depends."""
    with tempfile.NamedTemporaryFile(prefix="romwright-device-") as f:
        f.write(program)
        f.flush()
        header = _readelf(f.name, "-h")
        attributes = _readelf(f.name, "-A")
        notes = _readelf(f.name, "-n")
        dynamic = _readelf(f.name, "-d")
        versions = version_needs(_readelf(f.name, "-V"))

    if _one(r"^\s*Machine:\s*(.+?)\s*$", header, "machine") != "ARM":
        raise NeedsUnknown("the handheld's program is not an ARM program")
    arch = _one(r"^\s*Tag_CPU_arch: v?(\S+)", attributes, "processor architecture")
    abi = _one(r"^\s*Flags:\s*\S+, (.+?)\s*$", header, "ABI")
    kernel = _one(r"OS: Linux, ABI: ([0-9.]+)", notes, "oldest Linux kernel")
    libraries = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    if not libraries:
        raise NeedsUnknown("readelf shows no library the handheld's program needs")

    said = [("Processor", f"ARMv{arch} or later ({abi.replace('Version5 EABI', 'ARM EABI version 5')})"),
            ("Kernel", f"Linux {kernel} or later")]
    qt, others = [], []
    for library in libraries:
        symbols = versions.get(library, [])
        if library.startswith("libc.so"):
            glibc = [name for name in symbols if name.startswith("GLIBC_")]
            said.append(("C library", f"glibc {_newest(glibc)[len('GLIBC_'):]} or later" if glibc else library))
        elif library.startswith("libQt"):
            qt += [name for name in symbols if name.startswith("Qt_")]
        else:
            others.append(f"{library} ({', '.join(_newest_of_each(symbols))})" if symbols else library)
    if others:
        said.append(("Libraries", ", ".join(others)))
    if qt:
        said.append(("Qt", f"{_newest(qt)[len('Qt_'):]} or later; the package depends on {depends}"))
    elif depends:
        said.append(("Packages", depends))
    return said
