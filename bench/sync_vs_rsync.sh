#!/bin/sh
# sync_vs_rsync.sh [OUTDIR [NFILES [ROUNDS]]]
# A whole left-to-right synchronization of a generated pair, side by side on copies of the same
# pair: the unattended run (forvik L R -SYNCHRONIZE_LEFT_TO_RIGHT), the window's run
# (bench/window_sync: the main window on the offscreen platform compares, then its "Synchronize from
# left to right" button is clicked and its dialog answered to the same effect), and rsync -a
# --delete. Two cases: into an empty folder (the pair's left tree, an empty right one), where cp -a
# runs too, and the pair as made (about a tenth of the files changed, added or gone). Each round
# runs them in turn on fresh copies (warm page cache, the copies flushed first); the figures are the
# medians of ROUNDS rounds (default 3) with their ratios, and the window's line of the median round
# gives its comparison and its synchronization apart. Then every result of the last round is checked
# against the case's manifest (trees/checksync.py: what was not Clean by time stamp and size now
# equals the left file, what was only on the right is gone, Clean files are as they were). OUTDIR
# holds the pair (made by bench/trees/mktrees.sh when missing; default: a fresh temporary folder),
# NFILES defaults to 100000. The programs are $FORVIK_BUILD_DIR/forvik and .../bench/window_sync
# (default: build/ beside this folder), run from copies in OUTDIR so that their settings files stay
# there. With FORVIK_BEFORE naming another build folder, its forvik and bench/window_sync run too,
# in the same rounds on further copies, for a before-and-after figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
n=${2:-100000}
rounds=${3:-3}
build=${FORVIK_BUILD_DIR:-$here/../build}
before=${FORVIK_BEFORE:-}
mkdir -p "$out/bin" "$out/tmp" "$out/home"
cp "$build/forvik" "$out/bin/forvik"
cp "$build/bench/window_sync" "$out/bin/window_sync"
if [ -n "$before" ]; then
  cp "$before/forvik" "$out/bin/forvik-before"
  cp "$before/bench/window_sync" "$out/bin/window_sync-before"
fi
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
since() { echo "$(now) - $1" | bc -l; }
# Flushes what the copies wrote, on OUTDIR's file system only.
settle() { sync -f "$out"; }
quiet_env() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR="$out/tmp" HOME="$out/home" "$@"; }
# unattended PROGRAM COPY / window PROGRAM COPY: the synchronization of COPY's pair; the exit
# status in $status, the window's own line in $window_line
unattended() {
  status=0
  quiet_env "$1" "$2/L" "$2/R" -SYNCHRONIZE_LEFT_TO_RIGHT -QUIT_WHEN_CLEAN -NOGUI || status=$?
}
window() {
  status=0
  window_line=$(quiet_env "$1" "$2/L" "$2/R") || status=$?
}
ratio() { echo "$1 / $2" | bc -l; }
# median FILE: the middle of the numbers in FILE, one a line
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The runs, each on a copy of its own: name, the command (with the copy's path last). cp -a
# deletes nothing, so it runs into the empty folder only.
pair_runs="unattended window rsync${before:+ unattended-before window-before}"
run() {
  case $1 in
    unattended) unattended "$out/bin/forvik" "$2" ;;
    window) window "$out/bin/window_sync" "$2" ;;
    rsync) status=0; rsync -a --delete "$2/L/" "$2/R/" || status=$? ;;
    cp) status=0; cp -a "$2/L/." "$2/R/" || status=$? ;;
    unattended-before) unattended "$out/bin/forvik-before" "$2" ;;
    window-before) window "$out/bin/window_sync-before" "$2" ;;
  esac
}

failed=0
for case in empty pair; do
  src="$out/$case"
  runs=$pair_runs
  [ "$case" != empty ] || runs="$pair_runs cp"
  rm -rf "$out/times"
  mkdir -p "$out/times"
  round=1
  while [ "$round" -le "$rounds" ]; do
    for r in $runs; do
      rm -rf "$out/copy-$r"
      cp -a "$src" "$out/copy-$r"
    done
    settle
    for r in $runs; do
      t0=$(now)
      run "$r" "$out/copy-$r"
      since "$t0" >>"$out/times/$r"
      echo "$status" >>"$out/times/$r.status"
      [ "$r" != window ] || echo "$window_line" >>"$out/times/window.lines"
      [ "$r" != window-before ] || echo "$window_line" >>"$out/times/window-before.lines"
      settle
    done
    round=$((round + 1))
  done
  label=$([ "$case" = empty ] && echo "into an empty folder" || echo "the pair as made (about a tenth changed)")
  echo "== $label, median of $rounds rounds"
  for r in $runs; do
    eval "m_$(echo "$r" | tr - _)=$(median "$out/times/$r")"
    printf '  %-18s %8.2f s   (rounds: %s; exit statuses: %s)\n' "$r" "$(median "$out/times/$r")" \
      "$(tr '\n' ' ' <"$out/times/$r" | sed 's/ $//')" "$(tr '\n' ' ' <"$out/times/$r.status" | sed 's/ $//')"
  done
  sed 's/^/  /' "$out/times/window.lines"
  printf '  window / unattended %.2f   unattended / rsync %.2f   window / rsync %.2f\n' \
    "$(ratio "$m_window" "$m_unattended")" "$(ratio "$m_unattended" "$m_rsync")" "$(ratio "$m_window" "$m_rsync")"
  [ "$case" != empty ] || printf '  unattended / cp -a %.2f   window / cp -a %.2f\n' \
    "$(ratio "$m_unattended" "$m_cp")" "$(ratio "$m_window" "$m_cp")"
  if [ -n "$before" ]; then
    sed 's/^/  before: /' "$out/times/window-before.lines"
    printf '  before: window / unattended %.2f   unattended / rsync %.2f   window / rsync %.2f\n' \
      "$(ratio "$m_window_before" "$m_unattended_before")" "$(ratio "$m_unattended_before" "$m_rsync")" \
      "$(ratio "$m_window_before" "$m_rsync")"
  fi
  for r in $runs; do
    echo "  check of $r:"
    python3 "$here/trees/checksync.py" "$src" "$out/copy-$r" >"$out/check.txt" || failed=1
    sed 's/^/    /' "$out/check.txt"
    if grep -qvx 0 "$out/times/$r.status"; then failed=1; fi
  done
  for r in $runs; do rm -rf "$out/copy-$r"; done
done
exit $failed
