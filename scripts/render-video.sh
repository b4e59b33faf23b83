#!/usr/bin/env bash
# Renders a ZORVANE recording (.zrec) to a video on Linux:
#   scripts/render-video.sh FILE.zrec OUT.mp4 [refrender's --video options]
# which is `refrender --replay FILE.zrec --video OUT.mp4 ...` (see
# `refrender --help`) with ffmpeg installed when missing and the renderer
# built from these sources when there is none.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 2 ]; then
  echo "usage: scripts/render-video.sh FILE.zrec OUT.mp4 [--zoom Z | --size WxH] [--from S] [--to S] [--compat]" >&2
  echo "         [--audio FILE [--audio-offset S | --audio-starts-at TIME | --audio-song-start]] [--force] [--quiet]" >&2
  exit 2
fi
INPUT=$1 OUTPUT=$2
shift 2

if ! command -v ffmpeg >/dev/null; then
  log "installing ffmpeg"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q && as_root apt-get install -y -q --no-install-recommends ffmpeg </dev/null
fi

# A renderer built from the sources as they are now; built only when none is.
current() {
  [ -x "$1" ] && [ -z "$(find "$ROOT/src" "$ROOT/tools" "$ROOT/sim" "$ROOT/assets" "$ROOT/cmake" \
    "$ROOT/CMakeLists.txt" -newer "$1" -print -quit)" ]
}
if [ -n "${ZORVANE_REFRENDER:-}" ]; then
  REFRENDER=$ZORVANE_REFRENDER
elif current "$BUILD/render/refrender"; then
  REFRENDER=$BUILD/render/refrender
elif current "$HOST_BUILD/refrender"; then
  REFRENDER=$HOST_BUILD/refrender
else
  REFRENDER=$BUILD/render/refrender
  log "building the reference renderer in $BUILD/render"
  cmake -S "$ROOT" -B "$BUILD/render" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD/render" -j "$JOBS" --target refrender >/dev/null
fi
exec "$REFRENDER" --replay "$INPUT" --video "$OUTPUT" "$@"
