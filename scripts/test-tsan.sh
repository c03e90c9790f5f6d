#!/usr/bin/env bash
# Builds the foundation and comparison tests with ThreadSanitizer in a build folder of their own
# (build-tsan/) and runs them. Any report fails the run. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=${FORVIK_TSAN_BUILD_DIR:-build-tsan}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DFORVIK_SANITIZE=thread ${FORVIK_CMAKE_ARGS:-}
fi
cmake --build "$build_dir" --target forvik_foundation_tests forvik_compare_tests
cd "$build_dir"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$source_dir/tests/tsan.supp"
ctest --output-on-failure -j "$(nproc)" --timeout 900 -L '^(foundation|compare)$' "$@"
