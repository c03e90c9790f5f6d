#!/usr/bin/env bash
# Configures (once) and builds Forvik and its benchmarks incrementally into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FORVIK_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja ${FORVIK_CMAKE_ARGS:-}
fi
# Without a target named, the benchmarks are built as well (not run): a change that breaks one
# fails the build.
targets=(--target all benchmarks)
for arg in "$@"; do
  case $arg in --target | --target=* | -t) targets=() ;; esac
done
cmake --build "$build_dir" "${targets[@]}" "$@"
