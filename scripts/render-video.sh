#!/usr/bin/env bash
# Renders a ZORVANE recording (.zrec) to an MP4 video, frame for frame:
#   scripts/render-video.sh FILE.zrec OUT.mp4 [--zoom Z] [--from S] [--to S] [--compat]
#                           [--audio FILE (--audio-offset S | --audio-starts-at TIME)]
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
# first frame.
# --audio FILE (anything ffmpeg reads) lays sound under the video: with
# --audio-offset S its first sample was heard S seconds after the first frame
# was on screen (negative: before), with --audio-starts-at "YYYY-MM-DD
# HH:MM:SS.mmm +HH:MM" at that time, on the clock of the printed line. The
# sound is moved in its samples (silence put before it, or its head cut),
# not by a container offset, and ends with the video; it is lossless (ALAC;
# FLAC in .mkv) with the lossless video and AAC with --compat.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
  echo "usage: scripts/render-video.sh FILE.zrec OUT.mp4 [--zoom Z] [--from S] [--to S] [--compat]" >&2
  echo "         [--audio FILE (--audio-offset SECONDS | --audio-starts-at \"YYYY-MM-DD HH:MM:SS.mmm +HH:MM\")]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
INPUT=$1 OUTPUT=$2
shift 2
ZOOM=1 RANGE=() COMPAT=0 AUDIO="" AUDIO_OFFSET="" AUDIO_AT=""
while [ $# -gt 0 ]; do
  case $1 in
    --zoom) [ $# -ge 2 ] || usage; ZOOM=$2; shift 2 ;;
    --from|--to) [ $# -ge 2 ] || usage; RANGE+=("$1" "$2"); shift 2 ;;
    --compat) COMPAT=1; shift ;;
    --audio) [ $# -ge 2 ] || usage; AUDIO=$2; shift 2 ;;
    --audio-offset) [ $# -ge 2 ] || usage; AUDIO_OFFSET=$2; shift 2 ;;
    --audio-starts-at) [ $# -ge 2 ] || usage; AUDIO_AT=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ $ZOOM =~ ^[1-4]$ ]] || die "--zoom takes a whole number from 1 to 4"
[ -r "$INPUT" ] || die "cannot read $INPUT"
if [ -n "$AUDIO" ]; then
  { [ -n "$AUDIO_OFFSET" ] && [ -z "$AUDIO_AT" ]; } || { [ -z "$AUDIO_OFFSET" ] && [ -n "$AUDIO_AT" ]; } ||
    die "--audio needs one of --audio-offset and --audio-starts-at"
  [ -z "$AUDIO_OFFSET" ] || [[ $AUDIO_OFFSET =~ ^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] ||
    die "--audio-offset takes seconds, such as 1.5 or -0.25"
  [ -r "$AUDIO" ] || die "cannot read $AUDIO"
elif [ -n "$AUDIO_OFFSET$AUDIO_AT" ]; then
  die "--audio-offset and --audio-starts-at need --audio FILE"
fi

if ! command -v ffmpeg >/dev/null; then
  log "installing ffmpeg"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q && as_root apt-get install -y -q --no-install-recommends ffmpeg </dev/null
fi

# The sound is looked at before anything is drawn: a file ffmpeg cannot read
# as audio ends here, with no output written.
if [ -n "$AUDIO" ]; then
  SAMPLE_RATE=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$AUDIO" \
    2>/dev/null | head -n 1) || true
  [[ ${SAMPLE_RATE:-} =~ ^[0-9]+$ ]] && [ "$SAMPLE_RATE" -gt 0 ] ||
    die "$AUDIO holds no sound ffmpeg can read; no video written"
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

# refrender --info: one "key value" line each. Frames go through the pipe
# at zoom 1 and are enlarged by ffmpeg's neighbour scaler, which gives the
# very pixels of refrender's own zoom at a ninth of the bytes (zoom 3).
INFO=$("$REFRENDER" --replay "$INPUT" --info "${RANGE[@]}") || true
field() { sed -n "s/^$1 //p" <<<"$INFO"; }
WIDTH=$(field width) HEIGHT=$(field height) RATE=$(field rate) FRAMES=$(field range_frames)
DELAY_MS=$(field delay_ms) DELAY_TICKS=$(field delay_ticks) PERIOD=$(field period_ms)
FIRST=$(field range_first) LAST=$(field range_last)
[ -n "$WIDTH" ] || exit 1  # refrender has said why
[ "${FRAMES:-0}" -gt 0 ] || die "no recorded frames in the range asked for"
PIXELS=$((WIDTH * HEIGHT * ZOOM * ZOOM))

CORES=$(nproc 2>/dev/null || echo 2)
if [ "$COMPAT" = 1 ]; then
  # The enlarged RGB is turned into 4:2:0 by a scaler of its own, which
  # averages the colour of each 2 x 2 cell as before.
  PIPE=(--raw) PIPE_FORMAT=rgb24
  VIDEO_FILTER="scale=iw*$ZOOM:ih*$ZOOM:flags=neighbor,format=rgb24"
  CODEC=(-c:v libx264 -preset medium -tune animation -crf 12 -pix_fmt yuv420p)
  PARTS=1
else
  # Lossless H.264 in RGB: the frames travel as planes G, B, R and are coded
  # as 4:4:4 with the matrix marked GBR, which is what libx264rgb writes,
  # without converting every enlarged frame from packed RGB. Constant qp 0
  # needs no lookahead; the fastest analysis keeps up with the frame rate,
  # and CABAC with 4x4 intra blocks halves the size at next to no cost.
  PIPE=(--raw --planar) PIPE_FORMAT=yuv444p
  VIDEO_FILTER="scale=iw*$ZOOM:ih*$ZOOM:flags=neighbor"
  # One encoder's main thread (reading, enlarging) limits it to about one
  # core: the video is coded in parts side by side and joined, as many as
  # the cores and a memory budget allow (an encoder holds about 10 frames
  # of bytes, and 2.5 more per thread).
  BUDGET_MB=${ZORVANE_VIDEO_MEMORY_MB:-800}
  for PARTS in 4 3 2 1; do
    THREADS=$((CORES / PARTS > 0 ? CORES / PARTS : 1))
    NEED_MB=$((PARTS * PIXELS * 3 * (28 + 10 * THREADS) / 4 / 1048576))
    [ "$PARTS" -le "$CORES" ] && [ "$NEED_MB" -le "$BUDGET_MB" ] && [ "$FRAMES" -ge $((PARTS * 64)) ] && break
  done
  CODEC=(-c:v libx264 -preset ultrafast -qp 0 -colorspace rgb
    -x264-params "threads=$THREADS:cabac=1:partitions=i4x4:rc-lookahead=0:sync-lookahead=0:bframes=0")
fi

AUDIO_IN=() AUDIO_OUT=()
if [ -n "$AUDIO" ]; then
  if [ -n "$AUDIO_AT" ]; then
    heard=$(date -d "$AUDIO_AT" +%s.%N 2>/dev/null) ||
      die "--audio-starts-at takes a time such as \"2025-03-14 20:16:02.144 +01:00\""
    shown=$(date -d "$(field range_start)" +%s.%N)
    AUDIO_OFFSET=$(awk -v a="$heard" -v b="$shown" 'BEGIN { printf "%.6f", a - b }')
  fi
  # Whole samples: silence before a late start, the head cut from an early
  # one, and the length of the video exactly.
  read -r SHIFT LENGTH < <(awk -v o="$AUDIO_OFFSET" -v r="$SAMPLE_RATE" -v f="$FRAMES" -v p="$PERIOD" \
    'BEGIN { s = o * r; s = s < 0 ? -int(-s + 0.5) : int(s + 0.5); printf "%d %d\n", s, int(f * p * r / 1000 + 0.5) }')
  if [ "$SHIFT" -ge 0 ]; then
    MOVE="adelay=delays=${SHIFT}S:all=1"
  else
    MOVE="atrim=start_sample=$((-SHIFT))"
  fi
  AUDIO_IN=(-i "$AUDIO")
  AUDIO_OUT=(-filter:a "asetpts=N/SR/TB,$MOVE,asetpts=N/SR/TB,apad=whole_len=$LENGTH,atrim=end_sample=$LENGTH"
    -map 1:a:0)
  if [ "$COMPAT" = 1 ]; then
    AUDIO_OUT+=(-c:a aac -b:a 256k)
  elif [[ $OUTPUT == *.mkv ]]; then
    AUDIO_OUT+=(-c:a flac)
  else
    AUDIO_OUT+=(-c:a alac)
  fi
fi

# Everything is written beside the output under other names and moved into
# place when whole, so a failed run leaves no file that looks finished.
EXT=${OUTPUT##*.}
[ "$EXT" != "$OUTPUT" ] || EXT=mp4
WORK=$(mktemp -d "$(dirname "$OUTPUT")/.render-video.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PARTIAL="$WORK/out.$EXT"

log "rendering $FRAMES frames of $((WIDTH * ZOOM))x$((HEIGHT * ZOOM)) at $RATE frames a second, zoom $ZOOM," \
  "display delay ${DELAY_MS:-0} ms, in $PARTS part(s) on $CORES cores${AUDIO:+, sound from $AUDIO at $AUDIO_OFFSET s}"
# Part k takes the frames from index FIRST + span * k / PARTS on; its bounds
# in seconds lie half a frame before those frames, so none is on a bound.
SPAN=$((LAST + 1 - FIRST))
bound() { awk -v i="$1" -v p="$PERIOD" 'BEGIN { x = (i - 0.5) * p / 1000; printf "%.6f", x < 0 ? 0 : x }'; }
PIDS=()
: >"$WORK/parts.txt"
for ((k = 0; k < PARTS; k++)); do
  from=$(bound $((FIRST + SPAN * k / PARTS))) to=$(bound $((FIRST + SPAN * (k + 1) / PARTS)))
  echo "file 'part$k.mp4'" >>"$WORK/parts.txt"
  (
    set +e
    "$REFRENDER" --replay "$INPUT" "${PIPE[@]}" --from "$from" --to "$to" |
      ffmpeg -hide_banner -loglevel error -y -f rawvideo -pixel_format "$PIPE_FORMAT" -video_size "${WIDTH}x$HEIGHT" \
        -framerate "$RATE" -i - -vf "$VIDEO_FILTER" "${CODEC[@]}" "$WORK/part$k.mp4"
    STATUS=("${PIPESTATUS[@]}")
    echo "${STATUS[0]} ${STATUS[1]}" >"$WORK/status$k"
  ) &
  PIDS+=($!)
done
wait "${PIDS[@]}"
DAMAGED=0
for ((k = 0; k < PARTS; k++)); do
  read -r drawn coded <"$WORK/status$k" || die "part $k of the video did not finish"
  [ "$coded" = 0 ] || die "ffmpeg failed (exit $coded)"
  [ "$drawn" = 0 ] || DAMAGED=1
done
# Joined without coding again, the sound laid under it.
ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$WORK/parts.txt" "${AUDIO_IN[@]}" -map 0:v -c:v copy \
  "${AUDIO_OUT[@]}" -movflags +faststart "$PARTIAL" || die "ffmpeg failed to join the parts"
mv -f "$PARTIAL" "$OUTPUT"
echo "video: $OUTPUT, $FRAMES frames at $RATE frames a second"
echo "first frame shown at $(field range_start) (local time of the recording machine)"
if [ -n "$AUDIO" ]; then
  echo "sound: $AUDIO, its first sample $AUDIO_OFFSET s after the first frame ($SHIFT samples at $SAMPLE_RATE Hz)"
fi
if [ "${DELAY_TICKS:-0}" -gt 0 ]; then
  echo "display delay /d$DELAY_MS: each frame shows the player as it stood $((DELAY_TICKS * PERIOD)) ms" \
    "($DELAY_TICKS ticks) before the frame was on screen"
fi
# A damaged recording still gives the frames before the damage; say so.
[ "$DAMAGED" = 0 ] || die "the recording is damaged (see above); the video holds the frames before it"
