#!/usr/bin/env bash
# Renders a ZORVANE recording (.zrec) to an MP4 video, frame for frame:
#   scripts/render-video.sh FILE.zrec OUT.mp4 [--zoom Z] [--from S] [--to S] [--compat]
# Every recorded tick becomes one frame, at exactly the recorded rate (31.25
# or 62.5 frames a second). By default the video is lossless H.264 in RGB
# (libx264rgb, qp 0): every pixel as the window showed it, which is what
# pixel art needs and what editors take in. --compat makes 4:2:0 H.264
# (libx264, crf 12) for players and browsers that cannot show 4:4:4 RGB;
# colour is then halved in resolution, so use it with an even --zoom, where
# each drawn pixel covers whole colour cells.
# --zoom Z (1..4, as ZORVANE's /z) draws every pixel as a Z x Z block;
# --from/--to cut the video to the frames from S seconds on and before S
# seconds of the recording. A recording made with a display delay (/d) is
# drawn as the window showed it, that many ticks behind the player.
# Prints the local wall-clock time at which the window showed the video's
# first frame, to lay the audio under it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() { echo "usage: scripts/render-video.sh FILE.zrec OUT.mp4 [--zoom Z] [--from S] [--to S] [--compat]" >&2; exit 2; }
[ $# -ge 2 ] || usage
INPUT=$1 OUTPUT=$2
shift 2
ZOOM=1 RANGE=() COMPAT=0
while [ $# -gt 0 ]; do
  case $1 in
    --zoom) [ $# -ge 2 ] || usage; ZOOM=$2; shift 2 ;;
    --from|--to) [ $# -ge 2 ] || usage; RANGE+=("$1" "$2"); shift 2 ;;
    --compat) COMPAT=1; shift ;;
    *) usage ;;
  esac
done
[[ $ZOOM =~ ^[1-4]$ ]] || die "--zoom takes a whole number from 1 to 4"
[ -r "$INPUT" ] || die "cannot read $INPUT"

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

# refrender --info: one "key value" line each.
INFO=$("$REFRENDER" --replay "$INPUT" --info --zoom "$ZOOM" "${RANGE[@]}") || true
field() { sed -n "s/^$1 //p" <<<"$INFO"; }
WIDTH=$(field width) HEIGHT=$(field height) RATE=$(field rate) FRAMES=$(field range_frames)
DELAY_MS=$(field delay_ms) DELAY_TICKS=$(field delay_ticks)
[ -n "$WIDTH" ] || exit 1  # refrender has said why
[ "${FRAMES:-0}" -gt 0 ] || die "no recorded frames in the range asked for"

if [ "$COMPAT" = 1 ]; then
  CODEC=(-c:v libx264 -preset medium -tune animation -crf 12 -pix_fmt yuv420p)
else
  CODEC=(-c:v libx264rgb -preset veryfast -qp 0 -pix_fmt rgb24)
fi
log "rendering $FRAMES frames of ${WIDTH}x$HEIGHT at $RATE frames a second, zoom $ZOOM, display delay ${DELAY_MS:-0} ms"
set +e
"$REFRENDER" --replay "$INPUT" --raw --zoom "$ZOOM" "${RANGE[@]}" |
  ffmpeg -hide_banner -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size "${WIDTH}x$HEIGHT" \
    -framerate "$RATE" -i - "${CODEC[@]}" -movflags +faststart "$OUTPUT"
STATUS=("${PIPESTATUS[@]}")
set -e
[ "${STATUS[1]}" = 0 ] || die "ffmpeg failed (exit ${STATUS[1]})"
echo "video: $OUTPUT, $FRAMES frames at $RATE frames a second"
echo "first frame shown at $(field range_start) (local time of the recording machine)"
if [ "${DELAY_TICKS:-0}" -gt 0 ]; then
  echo "display delay /d$DELAY_MS: each frame shows the player as it stood $((DELAY_TICKS * $(field period_ms))) ms" \
    "($DELAY_TICKS ticks) before the frame was on screen"
fi
# A damaged recording still gives the frames before the damage; say so.
[ "${STATUS[0]}" = 0 ] || die "the recording is damaged (see above); the video holds the frames before it"
