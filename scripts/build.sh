#!/usr/bin/env bash
# Configures (once) and builds Forvik incrementally into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FORVIK_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja ${FORVIK_CMAKE_ARGS:-}
fi
cmake --build "$build_dir" "$@"
