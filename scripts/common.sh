# Shared by the scripts: paths, package installation, the two builds.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ZORVANE_BUILD:-$ROOT/build}
WIN32_BUILD=$BUILD/win32
HOST_BUILD=$BUILD/host
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

log() { printf '==> %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian packages every script needs; wine32 comes from the i386 architecture.
PACKAGES=(
  cmake make git python3 clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xdotool imagemagick x11-utils
  fonts-noto-cjk planetblupi-music-midi zlib1g-dev libz-mingw-w64-dev libpng-dev ffmpeg
  pulseaudio pulseaudio-utils sox
)

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    package_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  command -v apt-get >/dev/null || die "missing packages and no apt-get: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# The Windows build of ffmpeg the tests run refrender.exe --video with under
# Wine: the 32-bit one an npm package ships, fetched once with npm pack,
# checked against the digest below and kept in the cache. Prints its path.
WINDOWS_FFMPEG_PACKAGE=@ffmpeg-installer/win32-ia32@4.1.0
WINDOWS_FFMPEG_SHA512=FV2D7RlaZv/lrtdhaQ4oETwoFUsUjlUiasiZLDxhEUPdNDWcH1OU9K1xTvqz+OXLdsmYelUDuBS/zkMOTtlUAw==
WINDOWS_FFMPEG_CACHE=${ZORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvane}/ffmpeg-win32-ia32-4.1.0

install_windows_ffmpeg() {
  local exe=$WINDOWS_FFMPEG_CACHE/ffmpeg.exe tmp tgz digest
  if [ ! -s "$exe" ]; then
    if ! command -v npm >/dev/null; then
      log "installing: npm"
      export DEBIAN_FRONTEND=noninteractive
      as_root apt-get install -y -q --no-install-recommends npm </dev/null >&2
    fi
    log "fetching the Windows ffmpeg for the tests ($WINDOWS_FFMPEG_PACKAGE)"
    tmp=$(mktemp -d)
    (cd "$tmp" && npm pack --silent "$WINDOWS_FFMPEG_PACKAGE" >/dev/null) ||
      { rm -rf "$tmp"; die "npm pack $WINDOWS_FFMPEG_PACKAGE failed"; }
    tgz=$(ls "$tmp"/*.tgz)
    digest=$(python3 -c 'import base64, hashlib, sys; print(base64.b64encode(hashlib.sha512(open(sys.argv[1], "rb").read()).digest()).decode())' "$tgz")
    [ "$digest" = "$WINDOWS_FFMPEG_SHA512" ] || { rm -rf "$tmp"; die "$WINDOWS_FFMPEG_PACKAGE is not the package these scripts know"; }
    tar -xzf "$tgz" -C "$tmp" package/ffmpeg.exe
    mkdir -p "$WINDOWS_FFMPEG_CACHE"
    mv "$tmp/package/ffmpeg.exe" "$exe.part" && mv "$exe.part" "$exe"
    rm -rf "$tmp"
  fi
  echo "$exe"
}

# configure_win32 DIR [CMAKE ARGS...]: a Release build folder for the Win32 programs.
configure_win32() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

build_win32() {
  log "building the Win32 programs in $WIN32_BUILD"
  configure_win32 "$WIN32_BUILD" -DZORVANE_WERROR=ON
  cmake --build "$WIN32_BUILD" -j "$JOBS"
}
