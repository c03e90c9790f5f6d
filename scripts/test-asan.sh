#!/usr/bin/env bash
# Builds the program and the test programs of the race tests with AddressSanitizer in a build
# folder of their own (build-asan/) and runs those tests: trees changed by others during a
# synchronization, copies and clean-ups at once, two instances on one pair; and the end of a run
# that logs its FTP sessions. A use of freed memory or any other report fails its test (the
# program's own runs included).
# Leaks are not reported: Qt keeps memory until the process ends. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FORVIK_ASAN_BUILD_DIR:-build-asan}
FORVIK_BUILD_DIR=$build_dir FORVIK_CMAKE_ARGS="-DFORVIK_SANITIZE=address ${FORVIK_CMAKE_ARGS:-}" \
  FORVIK_WERROR=${FORVIK_WERROR:-ON} \
  scripts/build.sh --target forvik forvik_foundation_tests forvik_fileops_tests forvik_mainwindow_tests
cd "$build_dir"
export ASAN_OPTIONS="detect_leaks=0 abort_on_error=1 halt_on_error=1"
races='^(FileSpaceWinTest\.AFolderReplacedSinceTheScanTakesNoChange'
races+='|LocalFileCopyTest\.(ASourceWrittenToDuringTheCopy.*|TwoCopiesIntoOneFolder.*)'
races+='|SyncTest\.AFolderRemovedByAnother.*'
races+='|SyncEndToEndTest\.(AFolderSwappedForALink.*|ASourceRewrittenDuringItsCopy.*|TwoInstancesOnOnePair.*)'
races+='|FtpCommandLine\.ARunWithLoggingOnLogsEverySessionsGoodbyeInItsSpacesLog)$'
ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "$races" "$@"
