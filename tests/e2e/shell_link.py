#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
"""Reads a Windows shell link (.lnk) as the shell stores it (the Shell Link Binary File Format),
independently of the program that wrote it.

  shell_link.py <file.lnk>
      Prints "target=<path>", "working_directory=<path>" and "icon_location=<path>" (each empty
      when the link does not hold it). The target is the link information's local base path
      (its Unicode form where the link has one) followed by its common path suffix.
"""
import struct
import sys

HAS_TARGET_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


def c_string(data, offset, unicode):
    if unicode:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("cp1252")


def read(path):
    with open(path, "rb") as handle:
        data = handle.read()
    header_size, = struct.unpack_from("<I", data, 0) if len(data) >= 0x4C else (0,)
    if header_size != 0x4C:
        raise SystemExit(f"{path}: not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    position = header_size
    if flags & HAS_TARGET_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, position)
        position += 2 + id_list_size
    fields = {"target": "", "working_directory": "", "icon_location": ""}
    if flags & HAS_LINK_INFO:
        info = position
        (info_size, info_header_size, info_flags, _volume, base_offset, _network,
         suffix_offset) = struct.unpack_from("<7I", data, info)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            if info_header_size >= 0x24:
                base_unicode, suffix_unicode = struct.unpack_from("<2I", data, info + 0x1C)
                base = c_string(data, info + base_unicode, True)
                suffix = c_string(data, info + suffix_unicode, True) if suffix_unicode else ""
            else:
                base = c_string(data, info + base_offset, False)
                suffix = c_string(data, info + suffix_offset, False)
            fields["target"] = base + suffix
        position += info_size
    unicode = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, None), (HAS_RELATIVE_PATH, None),
                       (HAS_WORKING_DIR, "working_directory"), (HAS_ARGUMENTS, None),
                       (HAS_ICON_LOCATION, "icon_location")):
        if not flags & flag:
            continue
        count, = struct.unpack_from("<H", data, position)
        position += 2
        width = 2 if unicode else 1
        text = data[position:position + count * width]
        position += count * width
        if name:
            # Some writers (Wine's) count the terminating null as well.
            fields[name] = text.decode("utf-16-le" if unicode else "cp1252").split("\0")[0]
    return fields


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    for key, value in read(sys.argv[1]).items():
        print(f"{key}={value}")
