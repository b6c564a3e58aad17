#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent; silent when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  g++-multilib gcc-multilib
  clang llvm clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev
  libogg-dev libvorbis-dev
  libfreetype-dev fonts-dejavu-core
  zlib1g-dev libpng-dev
  libpixman-1-dev libopenal-dev
  xvfb x11-utils x11-apps xdotool
  libx11-dev
  sox vorbis-tools
  mingw-w64
  libz-mingw-w64-dev
  wine64
  pulseaudio pulseaudio-utils
  python3 zip unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
install() {
  echo "Installing: $*"
  [ "$updated" = 1 ] || { $SUDO apt-get update -qq; updated=1; }
  $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# The sanitizer and fuzzer runtimes of the clang that is installed, whichever version that is.
clang_major=$(clang -dumpversion | cut -d. -f1)
runtime=libclang-rt-$clang_major-dev
if ! dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null | grep -q "install ok installed"; then
  install "$runtime"
fi
