#!/usr/bin/env bash
# Builds the Win32 programs and shows ZORVANE running against the simulated
# player's demo song under Wine: on the current X display, or, with none, on
# an Xvfb of its own, from which it keeps a screenshot up to date. Runs until
# Ctrl-C or until ZORVANE's window is closed. Arguments go to zorvane.exe
# (for example /3 /c /h).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
wine "$WIN32_BUILD/keltra-sim.exe" --ready-file "$(winpath "$DEMO")\\sim.ready" >/dev/null 2>&1 &
SIM_PID=$!
for _ in $(seq 600); do [ -s "$READY" ] && break; kill -0 "$SIM_PID" 2>/dev/null || break; sleep 0.1; done
[ -s "$READY" ] || die "the simulated player did not start"

wine "$WIN32_BUILD/zorvane.exe" "$@" >/dev/null 2>&1 &
ZORVANE_PID=$!
GEOMETRY=""
for _ in $(seq 120); do
  if out=$(wine "$WIN32_BUILD/zprobe.exe" find ZORVANE 2>/dev/null | tr -d '\r'); then
    read -r _ x y w h _ visible <<<"$out"
    [ "${visible:-0}" = 1 ] && { GEOMETRY="${w}x${h}+${x}+${y}"; break; }
  fi
  kill -0 "$ZORVANE_PID" 2>/dev/null || die "zorvane.exe ended at start (is a message box showing?)"
  sleep 0.5
done
[ -n "$GEOMETRY" ] || die "ZORVANE's window did not appear"
log "ZORVANE is running ($GEOMETRY) against the simulated player's demo song"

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
