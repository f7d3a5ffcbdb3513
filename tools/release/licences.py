"""The licence texts a release carries: romwright's own, and those of what the
shipped programs contain or need, taken from the Debian packages that built
them."""

import os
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
    ("gcc-runtime-arm.txt", "/usr/share/doc/libgcc-12-dev-armel-cross/copyright",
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

Each file here, what it covers and where this release took it from:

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


def licence_files():
    """{path in the release: text with bare line feeds}."""
    files = {"LICENSE.txt": _read(PROJECT_LICENCE)}
    index = NOTICE
    for name, source, named_as, covers in THIRD_PARTY:
        files[f"licenses/{name}"] = _read(source)
        index += f"{name}\n{_paragraph(f'{covers}.')}\n{_paragraph(f'From {named_as}.')}\n\n"
    files["licenses/README.txt"] = index
    return files
