#!/usr/bin/env bash
# Builds everything and runs every test: unit tests under ASan/UBSan, the
# fuzz run and the end-to-end tests under Wine and Xvfb, in parallel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
WINDOWS_FFMPEG=$(install_windows_ffmpeg)
build_win32

log "building the host tests in $HOST_BUILD (clang, ASan/UBSan)"
cmake -S "$ROOT" -B "$HOST_BUILD" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZORVANE_SANITIZE=ON -DZORVANE_WERROR=ON \
  -DZORVANE_WIN32_DIR="$WIN32_BUILD" -DZORVANE_WIN32_FFMPEG="$WINDOWS_FFMPEG" >/dev/null
cmake --build "$HOST_BUILD" -j "$JOBS"

log "running the tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$HOST_BUILD" -j "$JOBS" --output-on-failure "$@"
