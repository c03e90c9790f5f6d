#!/usr/bin/env python3
"""Check a left-to-right synchronization of a pair made by mktrees.sh against its manifest.

Usage: checksync.py PAIRDIR RESULTDIR

PAIRDIR holds the pair as made (L, R, manifest.tsv); RESULTDIR holds a copy of it (L, R) after
the synchronization by size and time stamp. Checks, each comparing sets of paths:
  1. the right tree has the left tree's files and directories, no more: left-only ones came over,
     right-only ones (and right-only directories) are gone;
  2. every file whose time-and-size status is not Clean now has the left file's bytes, size and
     modification time;
  3. every Clean file still has the right file's size and time as made, or its contents as made
     (rsync copies the planted one-second pairs again, whose contents are equal); the same-time,
     same-size pairs with one byte changed are not copied by a comparison of size and time;
  4. the left tree is as made.
Prints one line per check and exits 1 on any mismatch.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checkmanifest import read, report, walk  # noqa: E402
import checkmanifest  # noqa: E402


def directories(root):
    return {"/" + os.path.relpath(d, root) for d, _, _ in os.walk(root) if d != root}


def main(pairdir, resultdir):
    manifest = {}
    with open(os.path.join(pairdir, "manifest.tsv"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                path, ts, _ = line.rstrip("\n").split("\t")
                manifest[path] = ts
    made_left, made_right = walk(os.path.join(pairdir, "L")), walk(os.path.join(pairdir, "R"))
    left, right = walk(os.path.join(resultdir, "L")), walk(os.path.join(resultdir, "R"))

    report("right files = left files", set(right), set(left))
    report("right directories = left directories", directories(os.path.join(resultdir, "R")),
           directories(os.path.join(resultdir, "L")))
    changed = {p for p, ts in manifest.items() if ts not in ("Clean", "Right Only")}
    stale = {p for p in changed if p not in right or right[p][:2] != left[p][:2] or read(right[p][2]) != read(left[p][2])}
    report("files not Clean that differ from the left one", stale, set(), len(changed) - len(stale))
    clean = {p for p, ts in manifest.items() if ts == "Clean"}
    moved = {p for p in clean if p not in right or
             (right[p][:2] != made_right[p][:2] and read(right[p][2]) != read(made_right[p][2]))}
    report("Clean files changed in size, time and contents", moved, set(), len(clean) - len(moved))
    report("left files as made (size and time)", {p for p in left if left[p][:2] != made_left.get(p, (None,))[:2]},
           set(), len(left))
    return 1 if checkmanifest.failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write("usage: checksync.py PAIRDIR RESULTDIR\n")
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
