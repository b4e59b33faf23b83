#!/usr/bin/env bash
# Builds and runs the benchmarks (an optimised host build of its own).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
BENCH_BUILD=$BUILD/bench
log "building the benchmarks in $BENCH_BUILD"
cmake -S "$ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCH=ON >/dev/null
cmake --build "$BENCH_BUILD" -j "$JOBS" --target benchmarks
"$BENCH_BUILD/benchmarks" "$@"
