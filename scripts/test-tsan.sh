#!/usr/bin/env bash
# Builds the foundation and comparison tests with ThreadSanitizer in a build folder of their own
# (build-tsan/) and runs them; any report fails its test. Extra arguments go to ctest.
# Our threads, mutexes and condition variables are the standard library's, whose pthread calls
# ThreadSanitizer sees although Debian's Qt is not built with it; no report is suppressed.
# GeneratedPair is left out: it writes 200,000 files before a single-threaded check. So are the tests
# that count the process's threads: ThreadSanitizer starts a thread of its own while they run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FORVIK_TSAN_BUILD_DIR:-build-tsan}
FORVIK_BUILD_DIR=$build_dir FORVIK_CMAKE_ARGS="-DFORVIK_SANITIZE=thread ${FORVIK_CMAKE_ARGS:-}" \
  FORVIK_WERROR=${FORVIK_WERROR:-ON} scripts/build.sh --target forvik_foundation_tests forvik_compare_tests
cd "$build_dir"
# With TZ unset, glibc's tzset frees and copies its zone name again on every local time Qt makes,
# under a lock of glibc's own that ThreadSanitizer cannot see; the same zone named in TZ is read once.
export TZ=${TZ:-:/etc/localtime}
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
ctest --output-on-failure -j "$(nproc)" --timeout 600 -L '^(foundation|compare)$' -E '^(GeneratedPair\.|DigestPool\.(ResultsTakenInOrder|AStopLeavesNoThread)|ContentOnDisk\.(AStopWhileThePoolReads|FilesOfLaterFoldersAreReadAhead))' "$@"
