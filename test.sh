#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# The project's own checks treat warnings as errors.
FORVIK_WERROR=${FORVIK_WERROR:-ON} scripts/build.sh
build_dir=${FORVIK_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
