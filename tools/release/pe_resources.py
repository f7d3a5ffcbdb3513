"""The string table, the version block and the time stamp of a Windows
program, read from the program file itself: the owner's read-me quotes what the shipped program
shows, not a copy of it."""

import struct

RT_STRING = 6
RT_VERSION = 16
RESOURCE_DIRECTORY_INDEX = 2
FIXED_FILE_INFO_SIGNATURE = b"\xbd\x04\xef\xfe"


class NotAProgram(Exception):
    pass


def _pe_header(data):
    if data[:2] != b"MZ":
        raise NotAProgram("no MZ header")
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise NotAProgram("no PE header")
    return pe


def time_stamp(data):
    """The time the file header says the program was linked, in seconds since 1970."""
    (stamp,) = struct.unpack_from("<I", data, _pe_header(data) + 8)
    return stamp


def _sections(data):
    pe = _pe_header(data)
    section_count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = struct.unpack_from("<II", data, directories + 8 * RESOURCE_DIRECTORY_INDEX)
    table = optional + optional_size
    sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(section_count)]
    return resource_rva, [(rva, size, raw) for _name, size, rva, _raw_size, raw in sections]


def _offset_of(sections, rva):
    for start, size, raw in sections:
        if start <= rva < start + size:
            return raw + rva - start
    raise NotAProgram(f"address 0x{rva:x} lies in no section")


def resources(data):
    """{(type, id, language): bytes} of every resource named by number."""
    resource_rva, sections = _sections(data)
    if resource_rva == 0:
        return {}
    base = _offset_of(sections, resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if not name & 0x80000000:
                yield name, target

    found = {}
    for kind, kinds in entries(0):
        for ident, idents in entries(kinds & 0x7FFFFFFF):
            for language, leaf in entries(idents & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = _offset_of(sections, rva)
                found[(kind, ident, language)] = data[start:start + size]
    return found


def string_table(data):
    """{string id: text} of every language's table; later languages do not
    replace a text already found."""
    strings = {}
    for (kind, block, _language), raw in sorted(resources(data).items()):
        if kind != RT_STRING:
            continue
        at = 0
        for index in range(16):
            (length,) = struct.unpack_from("<H", raw, at)
            at += 2
            if length:
                strings.setdefault((block - 1) * 16 + index, raw[at:at + 2 * length].decode("utf-16-le"))
            at += 2 * length
    return strings


def file_version(data):
    """The version block's file version, as "1.0.0.1"."""
    for (kind, _ident, _language), raw in resources(data).items():
        if kind == RT_VERSION:
            at = raw.find(FIXED_FILE_INFO_SIGNATURE)
            if at >= 0:
                high, low = struct.unpack_from("<II", raw, at + 8)
                return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
    raise NotAProgram("no version block")
