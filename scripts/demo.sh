#!/usr/bin/env bash
# Builds the Win32 programs and shows ZORVANE running against the simulated
# player under Wine: on the current X display, or, with none, on an Xvfb of
# its own, from which it keeps a screenshot up to date. Runs until Ctrl-C or
# until ZORVANE's window is closed.
#   scripts/demo.sh [--song FILE.mid] [ZORVANE options, for example /3 /c /h]
# --song has the simulated player play a standard MIDI file instead of its
# demo song; a file it cannot play ends the demo with the player's error.
# With /? it shows ZORVANE's help box (its text, on an Xvfb of its own) and
# ends with 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() { echo "usage: scripts/demo.sh [--song FILE.mid] [ZORVANE options such as /4 /c /h /z2]" >&2; exit 2; }
SONG="" ZORVANE_ARGS=()
while [ $# -gt 0 ]; do
  case $1 in
    --song) [ $# -ge 2 ] || usage; SONG=$2; shift 2 ;;
    --song=*) SONG=${1#--song=}; shift ;;
    -h|--help) usage ;;
    # ZORVANE's own options are one letter after / or -: a long one is a typo.
    --*) echo "error: unknown option $1" >&2; usage ;;
    *) ZORVANE_ARGS+=("$1"); shift ;;
  esac
done
if [ -n "$SONG" ]; then
  [ -f "$SONG" ] && [ -r "$SONG" ] || die "cannot read the song $SONG"
fi

install_packages
build_win32

DEMO=$BUILD/demo
mkdir -p "$DEMO"
SHOT=$DEMO/zorvane.png
export WINEPREFIX=$DEMO/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

XVFB_PID="" SIM_PID="" ZORVANE_PID=""
cleanup() {
  trap - EXIT INT TERM
  [ -n "$ZORVANE_PID" ] && kill "$ZORVANE_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  HEADLESS=0
  log "using the X display $DISPLAY"
else
  HEADLESS=1
  Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$DEMO/xvfb.display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 300); do [ -s "$DEMO/xvfb.display" ] && break; sleep 0.1; done
  [ -s "$DEMO/xvfb.display" ] || die "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$DEMO/xvfb.display")"
  log "no X display: started Xvfb on $DISPLAY"
fi

winpath() { printf 'Z:%s' "$(readlink -f "$1" | tr / '\\')"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "preparing a Wine prefix in $WINEPREFIX (once)"
  wine wineboot -i >/dev/null 2>&1
  # Wine's dialog font has no Japanese glyphs; let it fall back to Noto CJK.
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"MS UI Gothic"="Noto Sans CJK JP"\n' \
    >"$DEMO/fonts.reg"
  wine regedit /S "$(winpath "$DEMO/fonts.reg")" >/dev/null 2>&1
  # Menus are drawn in Tahoma; link it to the CJK font for the Japanese items.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f >/dev/null 2>&1
  wineserver -w
fi

READY=$DEMO/sim.ready
rm -f "$READY"
SIM_ARGS=(--ready-file "$(winpath "$DEMO")\\sim.ready")
# The song aloud, through the desktop's sound server (PulseAudio or
# PipeWire's); without one Wine's sound drivers only print errors.
if command -v pactl >/dev/null && pactl info >/dev/null 2>&1; then
  SIM_ARGS+=(--sound)
else
  log "no sound server answers (pactl info): the simulated player plays silently"
fi
[ -n "$SONG" ] && SIM_ARGS+=(--play "$(winpath "$SONG")")
# The player's own errors (a song it cannot play) reach the terminal.
wine "$WIN32_BUILD/keltra-sim.exe" "${SIM_ARGS[@]}" >/dev/null &
SIM_PID=$!
for _ in $(seq 600); do [ -s "$READY" ] && break; kill -0 "$SIM_PID" 2>/dev/null || break; sleep 0.1; done
if [ ! -s "$READY" ]; then
  if ! kill -0 "$SIM_PID" 2>/dev/null; then
    code=0
    wait "$SIM_PID" || code=$?
    SIM_PID=""
    printf 'error: the simulated player ended at start (exit %d)\n' "$code" >&2
    exit "$((code == 0 ? 1 : code))"
  fi
  die "the simulated player did not start"
fi

wine "$WIN32_BUILD/zorvane.exe" "${ZORVANE_ARGS[@]}" >/dev/null 2>&1 &
ZORVANE_PID=$!
GEOMETRY="" HELP_TITLE="ZORVANE - help"
for _ in $(seq 120); do
  if out=$(wine "$WIN32_BUILD/zprobe.exe" find ZORVANE 2>/dev/null | tr -d '\r'); then
    read -r _ x y w h _ visible <<<"$out"
    [ "${visible:-0}" = 1 ] && { GEOMETRY="${w}x${h}+${x}+${y}"; break; }
  fi
  # On an Xvfb of our own nobody sees the help box (/?): show its text here
  # and answer it.
  if [ "$HEADLESS" = 1 ] && text=$(wine "$WIN32_BUILD/zprobe.exe" msgbox "$HELP_TITLE" 2>/dev/null | tr -d '\r'); then
    printf '%s\n' "$text"
    wine "$WIN32_BUILD/zprobe.exe" msgbox-ok "$HELP_TITLE" >/dev/null 2>&1 || true
  fi
  if ! kill -0 "$ZORVANE_PID" 2>/dev/null; then
    code=0
    wait "$ZORVANE_PID" || code=$?
    ZORVANE_PID=""
    # 0 without a window: the help box was shown, or a copy runs already.
    if [ "$code" = 0 ]; then
      log "zorvane.exe ended with 0 and opened no window (the help box, or a ZORVANE already running)"
      exit 0
    fi
    printf 'error: zorvane.exe ended at start (exit %d; see the exit codes in the README)\n' "$code" >&2
    exit "$code"
  fi
  sleep 0.5
done
[ -n "$GEOMETRY" ] || die "ZORVANE's window did not appear (is a message box showing?)"
log "ZORVANE is running ($GEOMETRY) against the simulated player, playing ${SONG:-its demo song}"
# Documents is a link into the Linux home (Wine follows the XDG folders).
for docs in "$WINEPREFIX"/drive_c/users/*/Documents; do
  [ "${docs%/Public/Documents}" = "$docs" ] || continue
  log "recordings (F9, or /r) go to $(readlink -f "$docs")/ZORVANE"
  break
done

shoot() { import -display "$DISPLAY" -window root -crop "$GEOMETRY" +repage "$SHOT" 2>/dev/null; }
if [ "$HEADLESS" = 1 ]; then
  sleep 2
  shoot && log "screenshot: $SHOT (refreshed every 5 s)"
  log "press Ctrl-C to stop"
  while kill -0 "$ZORVANE_PID" 2>/dev/null; do
    sleep 5
    shoot || true
  done
else
  log "close ZORVANE's window or press Ctrl-C to stop"
  wait "$ZORVANE_PID" || true
fi
