#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent; silent when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  g++-multilib gcc-multilib
  clang llvm libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev
  libogg-dev libvorbis-dev
  libfreetype-dev fonts-dejavu-core
  zlib1g-dev
  libpixman-1-dev libopenal-dev
  xvfb x11-utils x11-apps xdotool
  libx11-dev
  sox vorbis-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
