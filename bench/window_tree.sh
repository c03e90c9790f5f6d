#!/usr/bin/env bash
# What the main window's result tree costs a large run: the same work with the window shown on a
# display, shown without a display, and hidden (-NOGUI), side by side in the same rounds.
#
#   bench/window_tree.sh [OUTDIR [NFILES [RUNS]]]
#
# Makes (once) a tree of NFILES files with trees/mktrees.sh in OUTDIR/L, a twin of it made of
# hard links (OUTDIR/L.twin: the same files, so the pair compares clean and the run ends by
# itself), and OUTDIR/wide: WIDE folders (default 20000) of one small file each, all beside each
# other under the root. Then, after one warm-up each, RUNS rounds in turn of
#   forvik -SNAPSHOT L snap s.kvb            without a display (offscreen window), and -NOGUI
#   forvik -SNAPSHOT wide snap w.kvb         without a display, and -NOGUI
#   forvik -SNAPSHOT -MD5 L snap m.kvb       without a display, and -NOGUI
#   forvik L L.twin -QUIT_WHEN_CLEAN         without a display, -NOGUI, and shown on a display
#                                            (an Xvfb server; skipped without xvfb-run)
# and prints each one's median wall seconds and CPU seconds. With FORVIK_BEFORE naming another
# build of forvik, that one runs in the same rounds too. As root, one cold round of the snapshot
# with -MD5 without a display follows, beside eight cat processes reading the same files cold.
# Defaults: a temporary folder, 200000 files, 5 rounds, WIDE=20000. Needs build/forvik, python3
# and bc.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-${TMPDIR:-/tmp}/forvik-window-tree-bench}
nfiles=${2:-200000}
runs=${3:-5}
forvik=${FORVIK:-$here/../build/forvik}

[ -d "$out/L" ] || sh "$here/trees/mktrees.sh" "$out" "$nfiles" >/dev/null
[ -d "$out/L.twin" ] || cp -al "$out/L" "$out/L.twin"
wide=${WIDE:-20000}
[ -d "$out/wide" ] || python3 -c '
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    os.makedirs(os.path.join(root, "d%06d" % i))
    with open(os.path.join(root, "d%06d" % i, "f.txt"), "w") as f:
        f.write("x")
' "$out/wide" "$wide"
work=$out/window-run
builds="after"
mkdir -p "$work/after/bin" "$work/after/home" "$work/after/tmp"
cp "$forvik" "$work/after/bin/forvik"  # its settings live beside it, away from the build's
if [ -n "${FORVIK_BEFORE:-}" ]; then
  mkdir -p "$work/before/bin" "$work/before/home" "$work/before/tmp"
  cp "$FORVIK_BEFORE" "$work/before/bin/forvik"
  builds="before after"
fi
display=""
command -v xvfb-run >/dev/null && display=yes

# run BUILD DISPLAY ARGS...: the build's forvik with its own settings, HOME and TMPDIR; DISPLAY
# "none" runs without a display, "xvfb" on a fresh Xvfb server.
run() {
  local build=$1 where=$2
  shift 2
  local dir=$work/$build
  local prefix=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$dir/home" TMPDIR="$dir/tmp")
  [ "$where" = xvfb ] && prefix+=(xvfb-run -a)
  (cd "$dir" && "${prefix[@]}" ./bin/forvik "$@") >/dev/null 2>&1 || echo "  $build $where $*: exit $?" >&2
}
snapshot() { run "$1" none -SNAPSHOT "$out/L" snap "$work/$1/s.kvb" "${@:2}"; }
snapshot_wide() { run "$1" none -SNAPSHOT "$out/wide" snap "$work/$1/w.kvb" "${@:2}"; }
snapshot_md5() { run "$1" none -SNAPSHOT -MD5 "$out/L" snap "$work/$1/m.kvb" "${@:2}"; }
compare() { run "$1" "$2" "$out/L" "$out/L.twin" -QUIT_WHEN_CLEAN "${@:3}"; }

cases=("snapshot|snapshot, no display" "snapshot -NOGUI|snapshot -NOGUI"
  "snapshot_wide|wide snapshot, no display" "snapshot_wide -NOGUI|wide snapshot -NOGUI"
  "snapshot_md5|snapshot -MD5, no display" "snapshot_md5 -NOGUI|snapshot -MD5 -NOGUI"
  "compare none|comparison, no display" "compare none -NOGUI|comparison -NOGUI")
[ -n "$display" ] && cases+=("compare xvfb|comparison, shown on Xvfb")

# timed LABEL COMMAND...: appends "wall cpu" seconds of one call to times[LABEL].
declare -A times
timed() {
  local label=$1
  shift
  local start end before after
  before=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  times[$label]+="$(echo "$end - $start" | bc -l) "
  # CPU of the children waited for (user + system, clock ticks).
  after=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  cpu[$label]+="$(echo "($after - $before) / $(getconf CLK_TCK)" | bc -l) "
}
declare -A cpu
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {printf "%.2f", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

echo "tree: $(find "$out/L" -type f | wc -l) files in $(find "$out/L" -type d | wc -l) folders, $(du -sm "$out/L" | cut -f1) MiB; $(nproc) cores"
echo "the machine may be shared: every program runs in the same rounds"
for entry in "${cases[@]}"; do
  read -r -a words <<<"${entry%%|*}"
  for build in $builds; do "${words[0]}" "$build" "${words[@]:1}"; done  # warm-up
done
for ((i = 0; i < runs; i++)); do
  for entry in "${cases[@]}"; do
    read -r -a words <<<"${entry%%|*}"
    for build in $builds; do timed "$build ${entry#*|}" "${words[0]}" "$build" "${words[@]:1}"; done
  done
done
echo "median of $runs rounds: wall seconds (CPU seconds)"
for entry in "${cases[@]}"; do
  for build in $builds; do
    label="$build ${entry#*|}"
    printf '%-40s %8s s  (%s s)\n' "$label" "$(median <<<"${times[$label]}")" "$(median <<<"${cpu[$label]}")"
  done
done

if [ -w /proc/sys/vm/drop_caches ]; then
  cold() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l | xargs printf '%.2f'
  }
  cat_all() { find "$out/L" -type f -print0 | xargs -0 -r -n 500 -P 8 cat >/dev/null; }
  mb=$(du -sm "$out/L" | cut -f1)
  for build in $builds; do
    s=$(cold snapshot_md5 "$build")
    echo "cold: $build snapshot -MD5, no display: $s s ($(echo "$mb / $s" | bc -l | xargs printf '%.0f') MiB/s)"
  done
  echo "cold: eight cat processes reading the same files: $(cold cat_all) s"
else
  echo "cold round skipped: the page cache cannot be dropped here (needs root)"
fi
