#!/usr/bin/env bash
# Comparison by content against rsync's checksum run and diff, side by side, and the snapshot's
# digests of a large tree.
#
#   bench/content_compare.sh [OUTDIR [NFILES [MBYTES [RUNS [SNAPFILES]]]]]
#
# Makes (once) in OUTDIR two trees of NFILES files of mixed sizes, about MBYTES MiB a side, some
# pairs identical and some differing late in the file (trees/mkcontentpair.py), and a tree of
# SNAPFILES files (trees/mktrees.sh). Then, after one warm-up each, RUNS rounds in turn of
#   forvik L R -CONTENT -SUMMARY=c.txt -QUIT_WHEN_CLEAN -NOGUI      (no display, own settings)
#   forvik L R -SIZE -CONTENT -SUMMARY=sc.txt -QUIT_WHEN_CLEAN -NOGUI
#   rsync -a -c -n --delete L/ R/
#   diff -rq L R
# and prints each one's median wall seconds and forvik's time as a multiple of the other two.
# Where the page cache may be dropped (root), one cold round follows, the cache dropped before
# each program. Last, forvik -SNAPSHOT -MD5 of the SNAPFILES tree, warm (median of RUNS) and
# cold, beside reading the same files with eight cat processes. With FORVIK_BEFORE naming another
# build of forvik, it runs -CONTENT in the same rounds and the two summaries are compared.
# Defaults: a temporary folder, 20000 files, 1600 MiB, 5 rounds, 200000 files. Needs
# build/forvik, python3, rsync and diff.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-${TMPDIR:-/tmp}/forvik-content-bench}
nfiles=${2:-20000}
mbytes=${3:-1600}
runs=${4:-5}
snapfiles=${5:-200000}
forvik=${FORVIK:-$here/../build/forvik}

[ -d "$out/L" ] || python3 "$here/trees/mkcontentpair.py" "$out" "$nfiles" "$mbytes" >/dev/null
[ "$snapfiles" -eq 0 ] || [ -d "$out/snap/L" ] || sh "$here/trees/mktrees.sh" "$out/snap" "$snapfiles" >/dev/null
work=$out/run
mkdir -p "$work/bin" "$work/home" "$work/tmp"
cp "$forvik" "$work/bin/forvik"  # its settings live beside it, away from the build's
programs="run_content run_size_content run_rsync run_diff"
if [ -n "${FORVIK_BEFORE:-}" ]; then
  mkdir -p "$work/before"
  cp "$FORVIK_BEFORE" "$work/before/forvik"
  programs="run_before $programs"
fi

unattended() {  # unattended PROGRAM ARGS...
  local program=$1
  shift
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TMPDIR="$work/tmp" "$program" "$@") \
    >/dev/null 2>&1 || true
}
run_content() { unattended ./bin/forvik "$out/L" "$out/R" -CONTENT -SUMMARY=c.txt -QUIT_WHEN_CLEAN -NOGUI; }
run_size_content() { unattended ./bin/forvik "$out/L" "$out/R" -SIZE -CONTENT -SUMMARY=sc.txt -QUIT_WHEN_CLEAN -NOGUI; }
run_before() { unattended ./before/forvik "$out/L" "$out/R" -CONTENT -SUMMARY=before.txt -QUIT_WHEN_CLEAN -NOGUI; }
run_rsync() { rsync -a -c -n --delete "$out/L/" "$out/R/" >/dev/null; }
run_diff() { diff -rq "$out/L" "$out/R" >/dev/null || true; }
run_snapshot() { unattended ./bin/forvik -SNAPSHOT -MD5 "$out/snap/L" snap "$work/snap.kvb"; }
run_cat() { find "$out/snap/L" -type f -print0 | xargs -0 -r -n 500 -P 8 cat >/dev/null; }

seconds() {  # seconds FUNCTION: wall seconds of one call
  local start end
  start=$(date +%s.%N)
  "$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {printf "%.3f", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }
can_drop() { [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; }
cold() {  # cold FUNCTION: wall seconds of one call after the page cache was dropped
  sync
  echo 3 >/proc/sys/vm/drop_caches
  seconds "$1"
}

echo "pair: $(find "$out/L" -type f | wc -l) files, $(du -sm "$out/L" | cut -f1) MiB a side; $(nproc) cores"
echo "the machine may be shared: every program runs in the same rounds"
declare -A times
for f in $programs; do "$f"; done  # warm-up: trees in the page cache
for ((i = 0; i < runs; i++)); do
  for f in $programs; do times[$f]+="$(seconds "$f") "; done
done
ct=$(median <<<"${times[run_content]}")
sc=$(median <<<"${times[run_size_content]}")
rs=$(median <<<"${times[run_rsync]}")
df=$(median <<<"${times[run_diff]}")
echo "warm, median of $runs rounds"
echo "forvik -CONTENT          $ct s   ($(ratio "$ct" "$rs")x rsync's time, $(ratio "$ct" "$df")x diff's)"
echo "forvik -SIZE -CONTENT    $sc s   ($(ratio "$sc" "$rs")x rsync's time, $(ratio "$sc" "$df")x diff's)"
echo "rsync -a -c -n           $rs s"
echo "diff -rq                 $df s"
if [ -n "${FORVIK_BEFORE:-}" ]; then
  bf=$(median <<<"${times[run_before]}")
  echo "forvik -CONTENT before   $bf s   ($(ratio "$bf" "$rs")x rsync's time, $(ratio "$bf" "$ct")x the new run's)"
  tail -n +2 "$work/c.txt" >"$work/c.body"
  tail -n +2 "$work/before.txt" >"$work/before.body"
  cmp -s "$work/c.body" "$work/before.body" && echo "summaries: the same bytes" || echo "summaries DIFFER"
fi

if can_drop; then
  echo "cold cache, one round"
  for f in $programs; do echo "$f $(cold "$f" | xargs printf '%.3f') s"; done
else
  echo "cold round skipped: the page cache cannot be dropped here (needs root)"
fi

[ "$snapfiles" -eq 0 ] && exit 0
snapmb=$(du -sm "$out/snap/L" | cut -f1)
run_snapshot
run_cat
snap=""
for ((i = 0; i < runs; i++)); do snap+="$(seconds run_snapshot) "; done
sn=$(median <<<"$snap")
echo "snapshot -MD5 of $snapfiles files ($snapmb MiB), warm: $sn s"
if can_drop; then
  sc_cold=$(cold run_snapshot)
  cat_cold=$(cold run_cat)
  echo "snapshot -MD5, cold: $(printf '%.3f' "$sc_cold") s ($(echo "$snapmb / $sc_cold" | bc -l | xargs printf '%.0f') MiB/s);" \
    "eight cat processes reading the same files cold: $(printf '%.3f' "$cat_cold") s"
fi
