#!/bin/sh
# sync_vs_rsync.sh [OUTDIR [NFILES]]
# A whole unattended left-to-right synchronization of a generated pair beside rsync on another
# copy of the same pair: wall times of both and their ratio (each the later of two runs, warm
# page cache), then a check that every file of the result equals the left one and that what was
# only on the right is gone (diff -r of L and R after each tool). OUTDIR holds the pair (made by
# bench/trees/mktrees.sh when missing; default: a fresh temporary folder), NFILES defaults to
# 100000. The program is $FORVIK_BUILD_DIR/forvik (default: build/ beside this folder), run from
# a copy in OUTDIR so that its settings file stays there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
n=${2:-100000}
build=${FORVIK_BUILD_DIR:-$here/../build}
mkdir -p "$out/bin" "$out/tmp" "$out/home"
cp "$build/forvik" "$out/bin/forvik"
[ -d "$out/pair/L" ] || sh "$here/trees/mktrees.sh" "$out/pair" "$n" >/dev/null

now() { date +%s.%N; }
for round in 1 2; do
  rm -rf "$out/a" "$out/b"
  cp -a "$out/pair" "$out/a"
  cp -a "$out/pair" "$out/b"
  sync
  status=0
  t0=$(now)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR="$out/tmp" HOME="$out/home" \
    "$out/bin/forvik" "$out/a/L" "$out/a/R" -SYNCHRONIZE_LEFT_TO_RIGHT -QUIT_WHEN_CLEAN -NOGUI || status=$?
  t1=$(now)
  rsync -a --delete "$out/b/L/" "$out/b/R/"
  t2=$(now)
done
forvik_s=$(echo "$t1 - $t0" | bc -l)
rsync_s=$(echo "$t2 - $t1" | bc -l)
printf 'forvik %.2f s (exit %d)   rsync -a --delete %.2f s   ratio %.2f\n' "$forvik_s" "$status" "$rsync_s" \
  "$(echo "$forvik_s / $rsync_s" | bc -l)"
if diff -r "$out/a/L" "$out/a/R" >/dev/null && diff -r "$out/b/L" "$out/b/R" >/dev/null; then
  echo "check: both results equal their left tree"
else
  echo "check FAILED: a result differs from its left tree"
  diff -rq "$out/a/L" "$out/a/R" | head -20
  exit 1
fi
