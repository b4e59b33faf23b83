#!/usr/bin/env bash
# Builds the Windows release from the checked-out commit:
# dist/zorvane-<version>-win32.zip and dist/SHA256SUMS. The same commit gives
# the same bytes from any folder at any time: times come from the commit
# (SOURCE_DATE_EPOCH), the programs carry no link times or build paths, and
# the zip's entries have a fixed order, time and mode.
# ZORVANE_DIST names another output folder; ZORVANE_HOME_PAGE, when set,
# gives the About item a page to open instead of its box.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages

VERSION=$(sed -n 's/^project(zorvane VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$VERSION" ] || die "no project version in CMakeLists.txt"
git -C "$ROOT" rev-parse --verify -q HEAD >/dev/null || die "$ROOT is not a git checkout with a commit"
COMMIT=$(git -C "$ROOT" rev-parse --short=12 HEAD)
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  log "the working tree differs from commit $COMMIT: this build is marked $COMMIT-modified"
  COMMIT=$COMMIT-modified
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct HEAD)}
DIST=${ZORVANE_DIST:-$ROOT/dist}
RELEASE_BUILD=$BUILD/release

log "building release $VERSION ($COMMIT) in $RELEASE_BUILD"
rm -rf "$RELEASE_BUILD"
configure_win32 "$RELEASE_BUILD" -DCMAKE_EXE_LINKER_FLAGS=-s -DZORVANE_COMMIT="$COMMIT" \
  -DZORVANE_HOME_PAGE="${ZORVANE_HOME_PAGE:-}"
# Only what the zip holds.
cmake --build "$RELEASE_BUILD" -j "$JOBS" --target zorvane refrender keltra-sim >"$RELEASE_BUILD/build.log" 2>&1 ||
  { tail -n 40 "$RELEASE_BUILD/build.log" >&2; die "the release build failed (log: $RELEASE_BUILD/build.log)"; }

log "putting the zip together in $DIST"
{ read -r ZIP; read -r SUM; } < <(python3 "$ROOT/scripts/release/assemble.py" "$RELEASE_BUILD" "$ROOT" \
  "$VERSION" "$SOURCE_DATE_EPOCH" "$DIST")
[ -n "${SUM:-}" ] || die "the zip was not made"
echo "$ZIP"
echo "SHA-256 $SUM"
