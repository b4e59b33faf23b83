#!/usr/bin/env bash
# Builds and runs the benchmarks (an optimised host build of its own), then
# measures the video pipeline's speed and memory, and the CPU the running
# display uses under Wine in both speed modes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
BENCH_BUILD=$BUILD/bench
log "building the benchmarks in $BENCH_BUILD"
cmake -S "$ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCH=ON >/dev/null
cmake --build "$BENCH_BUILD" -j "$JOBS" --target benchmarks refrender
"$BENCH_BUILD/benchmarks" "$@"
log "measuring refrender --video beside the script before it: 60 s of the demo song on 4 units in high-speed mode, zoom 1 and 3"
python3 "$ROOT/bench/render_pipeline.py" --refrender "$BENCH_BUILD/refrender"

build_win32
log "measuring zorvane.exe under Wine"
ZORVANE_WIN32_DIR=$WIN32_BUILD ZORVANE_HOST_DIR=$BENCH_BUILD ZORVANE_SOURCE_DIR=$ROOT \
  ZORVANE_E2E_TEMPLATE=$BENCH_BUILD/e2e-prefix ZORVANE_E2E_WORK=$BENCH_BUILD/e2e-work \
  python3 "$ROOT/bench/wine_cpu.py"
log "measuring zorvane.exe /4 recording against not recording under Wine"
ZORVANE_WIN32_DIR=$WIN32_BUILD ZORVANE_HOST_DIR=$BENCH_BUILD ZORVANE_SOURCE_DIR=$ROOT \
  ZORVANE_E2E_TEMPLATE=$BENCH_BUILD/e2e-prefix ZORVANE_E2E_WORK=$BENCH_BUILD/e2e-work \
  python3 "$ROOT/bench/wine_record_cpu.py"
