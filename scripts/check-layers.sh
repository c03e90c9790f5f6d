#!/usr/bin/env bash
# Checks that the source folders include downwards only:
#   foundation -> filespaces -> compare -> fileops, settings -> mainwindow
# fileops and settings stand side by side and include neither each other nor the engine's header.
# Prints every include that breaks the order and exits 1 when there is one.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
cd "$src"
grep -rnE '^\s*#\s*include\s+"[^"/]+/[^"]+"' --include='*.h' --include='*.cpp' . | awk '
  BEGIN {
    rank["foundation"] = 0; rank["filespaces"] = 1; rank["compare"] = 2
    rank["fileops"] = 3; rank["settings"] = 3; rank["mainwindow"] = 4
  }
  {
    file = $0; sub(/:.*/, "", file); sub(/^\.\//, "", file)
    folder = file; sub(/\/.*/, "", folder)
    included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
    target = included; sub(/\/.*/, "", target)
    if (!(folder in rank) || !(target in rank)) next
    up = rank[target] > rank[folder]
    sideways = rank[target] == rank[folder] && target != folder
    engine = rank[folder] == 3 && included == "compare/ForvikEngine.h"
    if (up || sideways || engine) { print file ": " folder " includes " included; faults++ }
  }
  END {
    if (faults > 0) { print faults " includes look up or sideways"; exit 1 }
    print "every include looks down"
  }'
