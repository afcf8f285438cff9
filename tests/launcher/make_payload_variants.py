#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# Writes damaged payload containers for launcher tests, containers that payload_pack refuses
# to make. Usage: make_payload_variants.py <output directory>
import struct
import sys
from pathlib import Path


def name(text):
    return text.encode("utf-16-le") + b"\0\0"


def entry(text, data):
    return name(text) + struct.pack("<Q", len(data)) + data


def container(body, magic=b"KAX"):
    content = magic + body + b"\0\0"
    return content + struct.pack("<Q", len(content))


library = entry("main.so", b"\x7fELF not a real library")
variants = {
    "magic0": container(library, b"XAX"),
    "magic1": container(library, b"KXX"),
    "magic2": container(library, b"KAY"),
    "end_marker_only": container(b""),
    "truncated": (b"KAX" + name("main.so") + struct.pack("<Q", 4096) + b"only a few bytes"),
    "no_end_marker": b"KAX" + library,
    "name_too_long": container(entry("a" * 1024, b"x") + library),
    # A valid container whose last name has a component longer than file systems allow.
    "name_over_limit": container(
        library + entry("data\\kept.bin", b"kept") + entry("data\\" + "n" * 300 + ".bin", b"x")
    ),
}
out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for key, data in variants.items():
    target = out / f"{key}.payload"
    if not target.exists() or target.read_bytes() != data:
        target.write_bytes(data)
