"""The firmware version as a maintainer writes it and as the image stores it.

The image stores a 16-bit code whose high byte is the major number and low
byte the minor, each shown in hexadecimal digits: 1.30 is 0x0130. So a
version means what its writer meant only when it is decimal with two digits
after the point; "1.4" would be 0x0104, which reads as 1.04, lower than 1.30."""

import re

WRITTEN = re.compile(r"(0|[1-9][0-9]?)\.([0-9]{2})\Z")
# What the image tool takes: two hexadecimal parts of one or two digits.
STORABLE = re.compile(r"([0-9A-Fa-f]{1,2})\.([0-9A-Fa-f]{1,2})\Z")
RULE = "a firmware version is decimal, with two digits after the point, such as 1.40 or 2.05"


def code(text):
    """The code the image stores for a version refusal() accepts."""
    major, minor = WRITTEN.match(text).groups()
    return int(major, 16) << 8 | int(minor, 16)


def read_as(version_code):
    """How a stored code reads, two digits after the point: 0x0104 is 1.04."""
    return f"{version_code >> 8:x}.{version_code & 0xFF:02x}"


def is_decimal(version_code):
    """Whether a stored code reads as a version refusal() accepts."""
    return WRITTEN.match(read_as(version_code)) is not None


def refusal(text):
    """Why text cannot be the release's version, saying how it would read; or None."""
    if WRITTEN.match(text):
        return None
    stored = STORABLE.match(text)
    if not stored:
        return f"bad version '{text}': {RULE}"
    major, minor = stored.groups()
    version_code = int(major, 16) << 8 | int(minor, 16)
    said = f"bad version '{text}': it would be stored as 0x{version_code:04X}, which reads as {read_as(version_code)}"
    if len(minor) == 1 and minor.isdigit() and major.isdigit():
        said += f"; write {int(major)}.{minor}0 or {int(major)}.0{minor}"
    return f"{said}; {RULE}"
