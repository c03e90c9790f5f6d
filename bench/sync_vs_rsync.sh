#!/bin/sh
# sync_vs_rsync.sh [OUTDIR [NFILES]]
# A whole unattended left-to-right synchronization of a generated pair beside rsync on another
# copy of the same pair: wall times of both and their ratio (each the later of two runs, warm
# page cache), then a check of both results against the pair's manifest (trees/checksync.py:
# what was not Clean by time stamp and size now equals the left file, what was only on the right
# is gone, Clean files are as they were). OUTDIR holds the pair (made by bench/trees/mktrees.sh
# when missing; default: a fresh temporary folder), NFILES defaults to 100000. The program is
# $FORVIK_BUILD_DIR/forvik (default: build/ beside this folder), run from a copy in OUTDIR so that
# its settings file stays there. With FORVIK_BEFORE naming another build of forvik, that one
# runs too, in the same rounds on a third copy, for a before-and-after figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
n=${2:-100000}
build=${FORVIK_BUILD_DIR:-$here/../build}
before=${FORVIK_BEFORE:-}
mkdir -p "$out/bin" "$out/tmp" "$out/home"
cp "$build/forvik" "$out/bin/forvik"
[ -z "$before" ] || cp "$before" "$out/bin/forvik-before"
[ -d "$out/pair/L" ] || sh "$here/trees/mktrees.sh" "$out/pair" "$n" >/dev/null

now() { date +%s.%N; }
# forvik_run PROGRAM COPY: the synchronization of COPY's pair; its exit status in $status
forvik_run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR="$out/tmp" HOME="$out/home" \
    "$1" "$2/L" "$2/R" -SYNCHRONIZE_LEFT_TO_RIGHT -QUIT_WHEN_CLEAN -NOGUI || status=$?
}
for round in 1 2; do
  rm -rf "$out/a" "$out/b" "$out/c"
  cp -a "$out/pair" "$out/a"
  cp -a "$out/pair" "$out/b"
  [ -z "$before" ] || cp -a "$out/pair" "$out/c"
  sync
  if [ -n "$before" ]; then
    t0=$(now)
    forvik_run "$out/bin/forvik-before" "$out/c"
    before_status=$status
    before_s=$(echo "$(now) - $t0" | bc -l)
    sync
  fi
  t0=$(now)
  forvik_run "$out/bin/forvik" "$out/a"
  t1=$(now)
  rsync -a --delete "$out/b/L/" "$out/b/R/"
  t2=$(now)
done
forvik_s=$(echo "$t1 - $t0" | bc -l)
rsync_s=$(echo "$t2 - $t1" | bc -l)
printf 'forvik %.2f s (exit %d)   rsync -a --delete %.2f s   ratio %.2f\n' "$forvik_s" "$status" "$rsync_s" \
  "$(echo "$forvik_s / $rsync_s" | bc -l)"
[ -z "$before" ] || printf 'forvik before %.2f s (exit %d)   ratio to rsync %.2f\n' "$before_s" "$before_status" \
  "$(echo "$before_s / $rsync_s" | bc -l)"
failed=0
for result in a b ${before:+c}; do
  echo "check of $result ($( [ "$result" = b ] && echo rsync || echo forvik)):"
  python3 "$here/trees/checksync.py" "$out/pair" "$out/$result" || failed=1
done
exit $failed
