#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the test suites.
# The tests hold on a machine whose every core is busy: the end-to-end scripts wait for states,
# not for time, and tests/CMakeLists.txt gives each heavy entry several of ctest's job slots and
# starts the longest first. Extra arguments go to ctest (e.g. -R _e2e).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
start=$(date +%s)
status=0
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
echo "test suite: $(( $(date +%s) - start )) s, load average $(cut -d' ' -f1-3 /proc/loadavg), exit $status"
exit "$status"
