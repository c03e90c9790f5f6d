#!/usr/bin/env bash
# The whole unattended run against rsync's dry run and a plain C lister, side by side.
#
#   bench/unattended_run.sh [OUTDIR [NFILES [RUNS]]]
#
# Makes (once) two trees of NFILES files per side with trees/mktrees.sh in OUTDIR, then runs, RUNS
# times in turn after one warm-up each:
#   forvik L R -TIMESTAMP -SIZE -SUMMARY=s.txt -QUIT_WHEN_CLEAN -NOGUI   (no display, own settings)
#   rsync -a --dry-run --delete --itemize-changes L/ R/
#   the reference lister (plist, built from ../shared/bench/plist.c or PLIST) over L, then R
# and prints each one's median wall seconds and forvik's speed as a multiple of the other two.
# With FORVIK_BEFORE naming another build of forvik, that one runs in the same rounds too, for a
# before-and-after figure. Needs build/forvik, rsync, and cc for the lister.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-${TMPDIR:-/tmp}/forvik-unattended-bench}
nfiles=${2:-100000}
runs=${3:-7}
forvik=${FORVIK:-$here/../build/forvik}
plist_source=${PLIST_SOURCE:-$here/../../shared/bench/plist.c}

[ -d "$out/L" ] || sh "$here/trees/mktrees.sh" "$out" "$nfiles" >/dev/null
work=$out/run
mkdir -p "$work/bin" "$work/home" "$work/tmp"
cp "$forvik" "$work/bin/forvik"  # its settings live beside it, away from the build's
programs="run_forvik run_rsync run_plist"
if [ -n "${FORVIK_BEFORE:-}" ]; then
  mkdir -p "$work/before"
  cp "$FORVIK_BEFORE" "$work/before/forvik"
  programs="run_before $programs"
fi
plist=${PLIST:-$work/plist}
[ -x "$plist" ] || cc -O2 -pthread -o "$plist" "$plist_source"

run_forvik() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
    ./bin/forvik "$out/L" "$out/R" -TIMESTAMP -SIZE -SUMMARY=s.txt -QUIT_WHEN_CLEAN -NOGUI)
}
run_before() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
    ./before/forvik "$out/L" "$out/R" -TIMESTAMP -SIZE -SUMMARY=before.txt -QUIT_WHEN_CLEAN -NOGUI)
}
run_rsync() { rsync -a --dry-run --delete --itemize-changes "$out/L/" "$out/R/" >/dev/null; }
run_plist() { "$plist" "$out/L" 8 >/dev/null && "$plist" "$out/R" 8 >/dev/null; }

seconds() {  # seconds FUNCTION: wall seconds of one call
  local start end
  start=$(date +%s.%N)
  "$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

declare -A times
for f in $programs; do "$f" || true; done  # warm-up: trees in the page cache
for ((i = 0; i < runs; i++)); do
  for f in $programs; do times[$f]+="$(seconds "$f") "; done
done
fv=$(tr ' ' '\n' <<<"${times[run_forvik]}" | grep . | median)
rs=$(tr ' ' '\n' <<<"${times[run_rsync]}" | grep . | median)
pl=$(tr ' ' '\n' <<<"${times[run_plist]}" | grep . | median)
echo "median of $runs runs, $nfiles files per side"
echo "forvik unattended run  $fv s"
echo "rsync dry run          $rs s   (forvik is $(echo "$rs / $fv" | bc -l | xargs printf '%.2f')x as fast)"
echo "plist both sides       $pl s   (forvik takes $(echo "$fv / $pl" | bc -l | xargs printf '%.2f')x as long)"
if [ -n "${FORVIK_BEFORE:-}" ]; then
  bf=$(tr ' ' '\n' <<<"${times[run_before]}" | grep . | median)
  echo "forvik before          $bf s   ($(echo "$rs / $bf" | bc -l | xargs printf '%.2f')x rsync, $(echo "$bf / $pl" | bc -l | xargs printf '%.2f')x plist)"
  cmp -s "$work/s.txt" "$work/before.txt" && echo "summaries: the same bytes" || echo "summaries DIFFER"
fi
