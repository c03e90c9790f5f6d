#!/usr/bin/env python3
"""Makes two trees OUTDIR/L and OUTDIR/R for comparing by content.

mkcontentpair.py OUTDIR NFILES MBYTES [SEED]

About NFILES files per side in folders of about 20 (depths 1 to 3), of mixed sizes (most below
16 KiB, some up to 1 MiB, a few of several MiB) adding up to about MBYTES MiB a side. Every file
has the same whole-second last-write time on both sides. Pairs: most identical; about 6 % differ
in their last byte and 3 % in their first; 3 % differ in length by one byte at the end; 2 % are
identical but written 100 s later on the left; about 1 % of the names are on one side only. The
same arguments always give the same trees. Prints the planted counts.
"""
import os
import random
import sys

TIME = 1592222400  # 2020-06-15 12:00:00 UTC


def sizes(rng, count, total):
    raw = []
    for _ in range(count):
        pick = rng.random()
        if pick < 0.70:
            raw.append(rng.randint(0, 16 << 10))
        elif pick < 0.95:
            raw.append(rng.randint(16 << 10, 1 << 20))
        else:
            raw.append(rng.randint(1 << 20, 16 << 20))
    scale = total / max(1, sum(raw))
    return [int(s * scale) for s in raw]


def main():
    out, count, mbytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    rng = random.Random(seed)
    pool = rng.randbytes(32 << 20)
    folders = []
    for d in range(max(1, count // 20)):
        depth = rng.randint(1, 3)
        parts = [f"d{d % 7}"] + [f"s{(d * 31 + k) % 11}" for k in range(1, depth)] + [f"f{d}"]
        folders.append(os.path.join(*parts))
    planted = {}
    for index, size in enumerate(sizes(rng, count, mbytes << 20)):
        rel = os.path.join(folders[index % len(folders)], f"file {index:06d}.bin")
        start = (index * 104729) % (len(pool) - min(size, len(pool)) + 1)
        body = bytearray(index.to_bytes(8, "little")[: min(8, size)])
        while len(body) < size:
            piece = pool[start : start + size - len(body)]
            body += piece
            start = 0
        left = right = bytes(body)
        kind = rng.random()
        if kind < 0.06 and size > 0:
            what = "last byte"
            right = left[:-1] + bytes([left[-1] ^ 0xFF])
        elif kind < 0.09 and size > 0:
            what = "first byte"
            right = bytes([left[0] ^ 0xFF]) + left[1:]
        elif kind < 0.12:
            what = "length"
            right = left + b"!"
        elif kind < 0.125:
            what = "left only"
            right = None
        elif kind < 0.13:
            what = "right only"
            left = None
        else:
            what = "identical"
        planted[what] = planted.get(what, 0) + 1
        for side, data in (("L", left), ("R", right)):
            if data is None:
                continue
            path = os.path.join(out, side, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            later = 100 if side == "L" and what == "identical" and index % 50 == 7 else 0
            os.utime(path, (TIME + later, TIME + later))
    for what in sorted(planted):
        print(f"{what}: {planted[what]}")


if __name__ == "__main__":
    main()
