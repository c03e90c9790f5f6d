#!/bin/sh
# sync_vs_rsync.sh [OUTDIR [NFILES]]
# A whole left-to-right synchronization of a generated pair, three ways side by side on copies
# of the same pair: the unattended run (forvik L R -SYNCHRONIZE_LEFT_TO_RIGHT), the window's run
# (bench/window_sync: the main window on the offscreen platform compares, then its "Synchronize
# from left to right" button is clicked and its dialog answered to the same effect), and rsync -a
# --delete. Two cases: into an empty folder (the pair's left tree, an empty right one), and the
# pair as made (about a tenth of the files changed, added or gone). Wall times of each (the later
# of two rounds, warm page cache; the window's line also gives its comparison and its
# synchronization apart) and their ratios, then a check of every result against the case's
# manifest (trees/checksync.py: what was not Clean by time stamp and size now equals the left
# file, what was only on the right is gone, Clean files are as they were). OUTDIR holds the pair
# (made by bench/trees/mktrees.sh when missing; default: a fresh temporary folder), NFILES
# defaults to 100000. The programs are $FORVIK_BUILD_DIR/forvik and .../bench/window_sync
# (default: build/ beside this folder), run from copies in OUTDIR so that their settings files
# stay there. With FORVIK_BEFORE naming another build of forvik, that one runs too, unattended,
# in the same rounds on a further copy, for a before-and-after figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
n=${2:-100000}
build=${FORVIK_BUILD_DIR:-$here/../build}
before=${FORVIK_BEFORE:-}
mkdir -p "$out/bin" "$out/tmp" "$out/home"
cp "$build/forvik" "$out/bin/forvik"
cp "$build/bench/window_sync" "$out/bin/window_sync"
[ -z "$before" ] || cp "$before" "$out/bin/forvik-before"
[ -d "$out/pair/L" ] || sh "$here/trees/mktrees.sh" "$out/pair" "$n" >/dev/null
# The empty-target case: the pair's left tree, an empty right one, every left file left only.
if [ ! -d "$out/empty/L" ]; then
  mkdir -p "$out/empty/R"
  cp -a "$out/pair/L" "$out/empty/L"
  python3 - "$out/pair/manifest.tsv" "$out/empty/manifest.tsv" <<'EOF'
import sys
with open(sys.argv[1], encoding="utf-8") as src, open(sys.argv[2], "w", encoding="utf-8") as dst:
    for line in src:
        if line.startswith("#"):
            continue
        path, ts, _ = line.rstrip("\n").split("\t")
        if ts != "Right Only":
            dst.write(path + "\tLeft Only\tLeft Only\n")
EOF
fi

now() { date +%s.%N; }
quiet_env() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR="$out/tmp" HOME="$out/home" "$@"; }
# unattended PROGRAM COPY / window COPY: the synchronization of COPY's pair; exit status in $status
unattended() {
  status=0
  quiet_env "$1" "$2/L" "$2/R" -SYNCHRONIZE_LEFT_TO_RIGHT -QUIT_WHEN_CLEAN -NOGUI || status=$?
}
window() {
  status=0
  window_line=$(quiet_env "$out/bin/window_sync" "$1/L" "$1/R") || status=$?
}
ratio() { echo "$1 / $2" | bc -l; }

failed=0
for case in empty pair; do
  src="$out/$case"
  for round in 1 2; do
    rm -rf "$out/a" "$out/w" "$out/b" "$out/c"
    for copy in a w b ${before:+c}; do cp -a "$src" "$out/$copy"; done
    sync
    if [ -n "$before" ]; then
      t0=$(now)
      unattended "$out/bin/forvik-before" "$out/c"
      before_status=$status
      before_s=$(echo "$(now) - $t0" | bc -l)
      sync
    fi
    t0=$(now)
    unattended "$out/bin/forvik" "$out/a"
    unattended_status=$status
    t1=$(now)
    sync
    t2=$(now)
    window "$out/w"
    window_status=$status
    t3=$(now)
    sync
    t4=$(now)
    rsync -a --delete "$out/b/L/" "$out/b/R/"
    t5=$(now)
  done
  unattended_s=$(echo "$t1 - $t0" | bc -l)
  window_s=$(echo "$t3 - $t2" | bc -l)
  rsync_s=$(echo "$t5 - $t4" | bc -l)
  label=$([ "$case" = empty ] && echo "into an empty folder" || echo "the pair as made (about a tenth changed)")
  echo "== $label"
  printf 'unattended %.2f s (exit %d)   window %.2f s (exit %d)   rsync -a --delete %.2f s\n' \
    "$unattended_s" "$unattended_status" "$window_s" "$window_status" "$rsync_s"
  echo "  $window_line"
  printf '  window / unattended %.2f   unattended / rsync %.2f   window / rsync %.2f\n' \
    "$(ratio "$window_s" "$unattended_s")" "$(ratio "$unattended_s" "$rsync_s")" "$(ratio "$window_s" "$rsync_s")"
  [ -z "$before" ] || printf '  unattended before %.2f s (exit %d)   ratio to rsync %.2f\n' "$before_s" "$before_status" \
    "$(ratio "$before_s" "$rsync_s")"
  for result in a w b ${before:+c}; do
    case $result in a) what="unattended" ;; w) what="window" ;; b) what="rsync" ;; c) what="unattended before" ;; esac
    echo "  check of $what:"
    python3 "$here/trees/checksync.py" "$src" "$out/$result" >"$out/check.txt" || failed=1
    sed 's/^/    /' "$out/check.txt"
  done
done
exit $failed
