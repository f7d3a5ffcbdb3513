"""The licence texts a release carries: romwright's own, and those of what the
shipped programs contain or need, taken from the Debian packages that built
them. What the Linux updaters contain is read from their linker maps
(linux_programs.py); a package of no known licence stops the release."""

import os
import re
import textwrap

from tools.release.builds import REPO

PROJECT_LICENCE = os.path.join(REPO, "LICENSE")
# The armel packages the handheld's program is linked against.
SYSROOT = os.path.join(REPO, "build", "sysroot-armel")

# (file in the release's licenses folder, where it comes from on this
# machine, how the note names that place, what it covers)
THIRD_PARTY = [
    ("mingw-w64-runtime.txt", "/usr/share/doc/mingw-w64-i686-dev/copyright",
     "/usr/share/doc/mingw-w64-i686-dev/copyright",
     "the MinGW-w64 runtime (start-up code and C library helpers) linked into romwright.exe; "
     "Debian package mingw-w64-i686-dev"),
    ("gcc-runtime.txt", "/usr/share/doc/gcc-mingw-w64-base/copyright",
     "/usr/share/doc/gcc-mingw-w64-base/copyright",
     "libstdc++ and libgcc linked into romwright.exe, under the GPL version 3 with the GCC Runtime "
     "Library Exception, whose text this file includes; Debian package gcc-mingw-w64-base"),
    ("gcc-runtime-linux.txt", "/usr/share/doc/libgcc-12-dev-armel-cross/copyright",
     "/usr/share/doc/libgcc-12-dev-armel-cross/copyright",
     "GCC's start files (crtbegin.o, crtend.o) and the atomic-operation helpers of libgcc.a "
     "(the __sync_ functions) linked into the handheld's program romwright, under the GPL version 3 "
     "with the GCC Runtime Library Exception, whose text this file includes; Debian package "
     "libgcc-12-dev-armel-cross"),
    ("glibc.txt", os.path.join(SYSROOT, "usr/share/doc/libc6-dev/copyright"),
     "/usr/share/doc/libc6-dev/copyright of Debian's armel libc6-dev",
     "the GNU C Library's start files (crt1.o, crti.o, crtn.o) linked into the handheld's program "
     "romwright, under the LGPL version 2.1 or later; their sources add a permission to link them "
     "into any program. Debian package libc6-dev, armel"),
    ("GPL-3.txt", "/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-3",
     "the GPL version 3, to which the GCC Runtime Library Exception is added; Debian package base-files"),
    ("LGPL-2.1.txt", "/usr/share/common-licenses/LGPL-2.1", "/usr/share/common-licenses/LGPL-2.1",
     "the LGPL version 2.1, under which the GNU C Library is used; Debian package base-files"),
    ("LGPL-3.txt", "/usr/share/common-licenses/LGPL-3", "/usr/share/common-licenses/LGPL-3",
     "the LGPL version 3, under which Qt 6 is used: the updater package needs Qt 6 (its Widgets, Gui "
     "and Core libraries) on the handheld and does not contain it; Debian package base-files"),
]

NOTICE = """The licences of what romwright's programs contain or need
=========================================================

romwright.exe is linked statically: besides romwright's own code (LICENSE.txt)
it contains parts of the compiler's runtime.

The updater package holds the handheld's program romwright, its launcher
entry and its icon. The program is romwright's own code linked dynamically:
Qt 6, the C++ library (libstdc++), libgcc_s and the GNU C Library must be on
the handheld already, and the package contains none of them. Like every
program linked with them, it does contain the GNU C Library's start files and
GCC's start files, and a few helpers of libgcc.a for atomic operations.

romwright-pc-linux-x86_64 and romwright-pc-linux-aarch64, the PC updater for
Linux, are linked statically: besides romwright's own code each contains
parts of the GNU C Library, of the C++ library (libstdc++) and of libgcc,
as the entries below list them ("Changing the GNU C Library in romwright-pc"
at the end says how to link them with a library of your own).

Each file here, what it covers and where this release took it from:

"""

# What the Linux updaters may contain: (Debian package, file here, what it is).
LINUX_RUNTIMES = [
    (r"libc6-dev(-[a-z0-9]+-cross)?", "glibc.txt",
     "the GNU C Library, under the LGPL version 2.1 or later"),
    (r"libstdc\+\+-[0-9]+-dev(-[a-z0-9]+-cross)?", "gcc-runtime-linux.txt",
     "libstdc++, under the GPL version 3 with the GCC Runtime Library Exception"),
    (r"libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?", "gcc-runtime-linux.txt",
     "libgcc and GCC's start files, under the GPL version 3 with the GCC Runtime Library Exception"),
]

RELINKING = """Changing the GNU C Library in romwright-pc
------------------------------------------

The GNU C Library is under the LGPL version 2.1 or later (LGPL-2.1.txt),
which lets you change it and use your changed library in romwright-pc. For
that you need the source of both:

- the GNU C Library as it went into each program: the Debian source package
  named above for libc6-dev (or libc6-dev-arm64-cross), in Debian's archive
  (apt-get source with that name and version, or snapshot.debian.org); the
  maker's support gives it to you on request as well;
- romwright's own source at the commit the release's README.txt names,
  under the licence in LICENSE.txt, from the maker's support on request.

Build your library as a static one (libc.a and its start files crt1.o,
crti.o, crtn.o in one folder), then build romwright-pc from that commit as
its README.md says, telling the compiler to take that folder first:

    cmake --preset linux \\
      -DCMAKE_EXE_LINKER_FLAGS="-static -B/your/libc/ -L/your/libc"
    cmake --build --preset linux --target romwright-pc

(linux-arm64 for the 64-bit ARM program). The linker's map, which the build
writes beside the program (build/linux/pc/cli/romwright-pc.map), shows which
libc.a went in.

libstdc++ and libgcc are under the GPL version 3 (GPL-3.txt) with the GCC
Runtime Library Exception (its text is in gcc-runtime-linux.txt): a program
that GCC compiled from its own source, as romwright-pc is, may contain them
under that program's own licence.
"""


class MissingLicence(Exception):
    pass


def _read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as error:
        raise MissingLicence(f"{path}: {error.strerror}") from None


def _paragraph(text):
    # A path is never broken, not even at its hyphens.
    return textwrap.fill(text, width=78, initial_indent="    ", subsequent_indent="    ",
                         break_on_hyphens=False, break_long_words=False)


def _linux_covers(linux_builds):
    """{file here: [(what it covers, where it was taken from)]} for the Linux
    updaters' packages. linux_builds: [(name in the release, packages as
    linux_programs.packages gives them)]."""
    covers = {}
    for program, packages in linux_builds:
        for package, version, source, source_version, files in packages:
            rule = next((rule for rule in LINUX_RUNTIMES if re.fullmatch(rule[0], package)), None)
            if rule is None:
                raise MissingLicence(f"{program} contains {', '.join(files)} of Debian package {package}, whose "
                                     "licence tools/release/licences.py does not know")
            _pattern, name, what = rule
            covers.setdefault(name, []).append(
                (f"{what}: {', '.join(files)}, linked into {program}, from Debian package {package} {version}, "
                 f"built from the source package {source} {source_version}",
                 f"/usr/share/doc/{package}/copyright"))
    return covers


def licence_files(linux_builds=()):
    """{path in the release: text with bare line feeds}."""
    files = {"LICENSE.txt": _read(PROJECT_LICENCE)}
    entries = {name: ([covers], [(source, named_as)]) for name, source, named_as, covers in THIRD_PARTY}
    for name, linux in _linux_covers(linux_builds).items():
        said, taken = entries.setdefault(name, ([], []))
        said += [covers for covers, _source in linux]
        taken += [(source, source) for _covers, source in linux if (source, source) not in taken]
    index = NOTICE
    for name, (said, taken) in entries.items():
        texts = {_read(source) for source, _named_as in taken}
        if len(texts) != 1:
            raise MissingLicence(f"licenses/{name} would be taken from files that differ: "
                                 f"{', '.join(source for source, _ in taken)}")
        files[f"licenses/{name}"] = texts.pop()
        index += f"{name}\n" + "\n".join(_paragraph(f"{covers}.") for covers in said)
        index += f"\n{_paragraph('From ' + ', '.join(named_as for _, named_as in taken) + '.')}\n\n"
    if linux_builds:
        index += RELINKING
    files["licenses/README.txt"] = index
    return files
