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
