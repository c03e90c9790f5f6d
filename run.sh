#!/usr/bin/env bash
# Installs what is missing, builds, and runs Forvik (build/forvik) with the arguments given.
# Without arguments it shows Forvik's main job: it makes two small sample trees with some
# differences in a temporary folder, compares them unattended, prints the summary file the run
# wrote, and exits with Forvik's exit status. The sample run uses a copy of the program in that
# folder, so its settings (kept in the program's folder) never touch those of build/forvik.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh --target forvik >&2
build_dir=${FORVIK_BUILD_DIR:-build}
case "$build_dir" in
  /*) forvik="$build_dir/forvik" ;;
  *) forvik="$(pwd)/$build_dir/forvik" ;;
esac

if [ $# -gt 0 ]; then
  cd "$caller"  # relative locations and summary files are the caller's
  exec "$forvik" "$@"
fi

sample=$(mktemp -d "${TMPDIR:-/tmp}/forvik-sample.XXXXXX")
trap 'rm -rf "$sample"' EXIT
mkdir -p "$sample/bin" "$sample/left/docs" "$sample/right/docs" "$sample/right/photos"
cp "$forvik" "$sample/bin/forvik"

file() {  # file PATH TEXT TIME
  printf '%s\n' "$2" >"$1"
  touch -d "$3" "$1"
}
file "$sample/left/readme.txt" "Forvik sample" "2024-01-10 10:00:00"
file "$sample/right/readme.txt" "Forvik sample" "2024-01-10 10:00:00"
file "$sample/left/notes.txt" "notes, edited later" "2024-03-02 16:30:00"
file "$sample/right/notes.txt" "notes, first draft" "2024-02-20 09:15:00"
file "$sample/left/docs/guide.txt" "guide" "2024-01-12 08:00:00"
file "$sample/right/docs/guide.txt" "guide" "2024-01-12 08:00:00"
file "$sample/left/docs/only-left.txt" "only on the left" "2024-02-01 12:00:00"
file "$sample/right/photos/list.txt" "only on the right" "2024-02-05 12:00:00"

status=0
"$sample/bin/forvik" "$sample/left" "$sample/right" -TIMESTAMP -SIZE "-SUMMARY=$sample/summary.txt" \
  -QUIT_WHEN_CLEAN -NOGUI || status=$?
if [ -f "$sample/summary.txt" ]; then
  cat "$sample/summary.txt"
else
  echo "run.sh: Forvik wrote no summary (exit status $status)" >&2
fi
exit "$status"
