"""The licence texts a release carries: romwright's own, and those of what the
shipped programs contain or need, taken from the Debian packages that built
them."""

import os
import textwrap

from tools.release.builds import REPO

PROJECT_LICENCE = os.path.join(REPO, "LICENSE")

# (file in the release's licenses folder, where it comes from, what it covers)
THIRD_PARTY = [
    ("mingw-w64-runtime.txt", "/usr/share/doc/mingw-w64-i686-dev/copyright",
     "the MinGW-w64 runtime (start-up code and C library helpers) linked into romwright.exe; "
     "Debian package mingw-w64-i686-dev"),
    ("gcc-runtime.txt", "/usr/share/doc/gcc-mingw-w64-base/copyright",
     "libstdc++ and libgcc linked into romwright.exe, under the GPL version 3 with the GCC Runtime "
     "Library Exception, whose text this file includes; Debian package gcc-mingw-w64-base"),
    ("GPL-3.txt", "/usr/share/common-licenses/GPL-3",
     "the GPL version 3, to which the GCC Runtime Library Exception is added; Debian package base-files"),
    ("LGPL-3.txt", "/usr/share/common-licenses/LGPL-3",
     "the LGPL version 3, under which Qt 6 is used: the updater package needs Qt 6 (its Widgets, Gui "
     "and Core libraries) on the handheld and does not contain it; Debian package base-files"),
]

NOTICE = """The licences of what romwright's programs contain or need
=========================================================

romwright.exe is linked statically: besides romwright's own code (LICENSE.txt)
it contains parts of the compiler's runtime. The updater package contains only
romwright's own program and its launcher entry; it uses Qt 6, which must be on
the handheld already.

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


def licence_files():
    """{path in the release: text with bare line feeds}."""
    files = {"LICENSE.txt": _read(PROJECT_LICENCE)}
    index = NOTICE
    for name, source, covers in THIRD_PARTY:
        files[f"licenses/{name}"] = _read(source)
        about = textwrap.fill(f"{covers}. From {source}.", width=78, initial_indent="    ", subsequent_indent="    ")
        index += f"{name}\n{about}\n\n"
    files["licenses/README.txt"] = index
    return files
