#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libtinyxml-dev libfreetype-dev libglew-dev libdevil-dev libgl-dev libglu1-mesa-dev
  libboost-dev libboost-thread-dev libcgal-dev libgmp-dev libmpfr-dev
  libsdl2-dev libsdl2-mixer-dev libx11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libchipmunk-dev
  xvfb xauth mesa-utils libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The game reads its font through its own file system ("/assets/fonts/DejaVuSans.ttf"). The font
# comes from Debian's fonts-dejavu-core (never committed): it is copied into the asset sources,
# from where the data build copies it into install/data/assets/fonts with the other assets.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
font_src=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -f "$root/assets/fonts/DejaVuSans.ttf" ] || ! cmp -s "$font_src" "$root/assets/fonts/DejaVuSans.ttf"; then
  mkdir -p "$root/assets/fonts"
  cp "$font_src" "$root/assets/fonts/DejaVuSans.ttf"
fi
