#!/usr/bin/env bash
# Configures (once) and builds Forvik and its benchmarks incrementally into build/.
# FORVIK_WERROR=ON or OFF sets whether warnings are errors (the build folder keeps the last
# setting; a new folder has them off).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FORVIK_BUILD_DIR:-build}
werror=()
if [ -n "${FORVIK_WERROR:-}" ]; then werror=("-DFORVIK_WERROR=$FORVIK_WERROR"); fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja ${FORVIK_CMAKE_ARGS:-} "${werror[@]}"
elif [ -n "${FORVIK_WERROR:-}" ] && ! grep -qx "FORVIK_WERROR:BOOL=$FORVIK_WERROR" "$build_dir/CMakeCache.txt"; then
  cmake "$build_dir" "${werror[@]}"
fi
# Without a target named, the benchmarks are built as well (not run): a change that breaks one
# fails the build.
targets=(--target all benchmarks)
for arg in "$@"; do
  case $arg in --target | --target=* | -t) targets=() ;; esac
done
cmake --build "$build_dir" "${targets[@]}" "$@"
