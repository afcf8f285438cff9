#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# Writes the benchmark's payload tree: 80 files, about 100 MB, of fixed pseudo-random bytes.
# Usage: make_tree.py <directory> <file count> <total bytes>
import random
import sys
from pathlib import Path

directory, count, total = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
generator = random.Random(20260101)
# Sizes vary like a real payload: a few large libraries among many small files.
weights = [generator.choice([1, 1, 1, 2, 4, 16, 64]) for _ in range(count)]
for index, weight in enumerate(weights):
    size = total * weight // sum(weights)
    target = directory / f"dir{index % 8}" / f"file{index:02d}.bin"
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.stat().st_size != size:
        target.write_bytes(generator.randbytes(size))
