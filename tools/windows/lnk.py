#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the Shell Link Binary File Format, MS-SHLLINK).

Prints what Windows starts when the shortcut is opened, one `key=value` line each:

    target=C:\\Program Files\\ZuProgramas\\bin\\ZuProgramas.exe
    workdir=C:\\Program Files\\ZuProgramas
    arguments=
    icon=                  (empty: the target's own first icon)
    icon_index=0
    show=normal

Usage: lnk.py FILE.lnk      (exit code 1 when the file is not a shortcut that can be read)
The installer check reads the Start-menu entries with it; scripts use it to start a program
the way its shortcut does. Python's standard library only.
"""

import struct
import sys
import uuid

HEADER_SIZE = 0x4C
LINK_CLSID = uuid.UUID("00021401-0000-0000-c000-000000000046")

# LinkFlags (MS-SHLLINK 2.1.1)
HAS_TARGET_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
HAS_NAME = 0x4
HAS_RELATIVE_PATH = 0x8
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

# ExtraData block signatures (MS-SHLLINK 2.5)
ENVIRONMENT_BLOCK = 0xA0000001
ICON_ENVIRONMENT_BLOCK = 0xA0000007

SHOW_COMMANDS = {1: "normal", 3: "maximized", 7: "minimized"}


class LinkError(ValueError):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, size):
        if size < 0 or self.pos + size > len(self.data):
            raise LinkError(f"truncated at byte {self.pos} (wants {size} more)")
        chunk = self.data[self.pos:self.pos + size]
        self.pos += size
        return chunk

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]


def c_string(data, offset, unicode):
    """A zero-terminated string at offset: UTF-16LE, or the ANSI code page (read as cp1252)."""
    if offset <= 0 or offset >= len(data):
        return ""
    if unicode:
        end = offset
        while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le", "replace")
    end = data.find(b"\0", offset)
    return data[offset:end if end >= 0 else len(data)].decode("cp1252", "replace")


def fixed_string(block, offset, size, unicode):
    raw = block[offset:offset + size]
    if unicode:
        text = raw.decode("utf-16-le", "replace")
    else:
        text = raw.decode("cp1252", "replace")
    return text.split("\0", 1)[0]


def link_info_path(info):
    """The target's path from a LinkInfo structure (MS-SHLLINK 2.3): local base path and
    common path suffix, in their Unicode form when present."""
    if len(info) < 0x1C:
        raise LinkError("LinkInfo too short")
    header_size, flags, _volume, local_base, _network, suffix = struct.unpack_from("<6I", info, 4)
    local_base_unicode = suffix_unicode = 0
    if header_size >= 0x24:
        local_base_unicode, suffix_unicode = struct.unpack_from("<2I", info, 0x1C)
    if not flags & 0x1:  # VolumeIDAndLocalBasePath: a network path is not followed here
        return ""
    base = (c_string(info, local_base_unicode, True) if local_base_unicode
            else c_string(info, local_base, False))
    tail = (c_string(info, suffix_unicode, True) if suffix_unicode
            else c_string(info, suffix, False))
    return base + tail


def read_link(data):
    r = Reader(data)
    header = r.take(HEADER_SIZE)
    size = struct.unpack_from("<I", header, 0)[0]
    if size != HEADER_SIZE or uuid.UUID(bytes_le=header[4:20]) != LINK_CLSID:
        raise LinkError("not a shell link (header size or class identifier)")
    flags = struct.unpack_from("<I", header, 20)[0]
    icon_index = struct.unpack_from("<i", header, 56)[0]
    show = struct.unpack_from("<I", header, 60)[0]

    if flags & HAS_TARGET_ID_LIST:
        r.take(r.u16())
    target = ""
    if flags & HAS_LINK_INFO:
        start = r.pos
        info_size = r.u32()
        r.pos = start
        target = link_info_path(r.take(info_size))

    strings = {}
    unicode = bool(flags & IS_UNICODE)
    for flag, key in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"),
                      (HAS_WORKING_DIR, "workdir"), (HAS_ARGUMENTS, "arguments"),
                      (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = r.u16()
            raw = r.take(count * 2 if unicode else count)
            text = raw.decode("utf-16-le" if unicode else "cp1252", "replace")
            strings[key] = text.split("\0", 1)[0]  # some writers count the terminator too

    # ExtraData: the target and icon as written, with environment variables unexpanded; used
    # when the link has no LinkInfo or no icon string.
    env_target = env_icon = ""
    while len(data) - r.pos >= 4:
        block_size = r.u32()
        if block_size < 4:  # the terminal block
            break
        r.pos -= 4
        block = r.take(block_size)
        signature = struct.unpack_from("<I", block, 4)[0] if block_size >= 8 else 0
        if signature in (ENVIRONMENT_BLOCK, ICON_ENVIRONMENT_BLOCK) and block_size >= 788:
            text = fixed_string(block, 268, 520, True) or fixed_string(block, 8, 260, False)
            if signature == ENVIRONMENT_BLOCK:
                env_target = text
            else:
                env_icon = text

    return {
        "target": target or env_target,
        "workdir": strings.get("workdir", ""),
        "arguments": strings.get("arguments", ""),
        "icon": strings.get("icon", "") or env_icon,
        "icon_index": str(icon_index),
        "relative": strings.get("relative", ""),
        "name": strings.get("name", ""),
        "show": SHOW_COMMANDS.get(show, "normal"),
    }


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print("usage: lnk.py FILE.lnk", file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            link = read_link(f.read())
    except (OSError, LinkError, struct.error) as e:
        print(f"lnk.py: {argv[1]}: {e}", file=sys.stderr)
        return 1
    for key in ("target", "workdir", "arguments", "icon", "icon_index", "relative", "name", "show"):
        print(f"{key}={link[key]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
