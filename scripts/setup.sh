#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it only calls apt-get when
# something is missing.
#   scripts/setup.sh          what building and running the game needs (scripts/run.sh)
#   scripts/setup.sh --test   that, and what the tests, fuzzers and benchmarks need (scripts/test.sh)
set -euo pipefail

# Building and running the game. ccache and lld are used by the build when present.
GAME_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  libtinyxml-dev libfreetype-dev libglew-dev libdevil-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libboost-dev libboost-thread-dev libcgal-dev libgmp-dev libmpfr-dev
  libsdl2-dev libsdl2-mixer-dev libxau-dev libx11-dev
)
# Tests (GoogleTest, GL under Xvfb with Mesa's software renderer, the X server's core fonts that
# the window system's boxes are drawn with, the game-run test's X11 client, Debian's copy of the
# game's font for the tests that lay out trees of their own), fuzzers (clang's libFuzzer runtime),
# benchmarks (Google Benchmark and the peer engine).
TEST_PACKAGES=(
  git python3 fonts-dejavu-core
  libgtest-dev libgmock-dev googletest
  xvfb xauth xfonts-base mesa-utils libegl-mesa0 libxtst-dev gdb
  clang libclang-rt-14-dev
  libbenchmark-dev libchipmunk-dev
)

packages=("${GAME_PACKAGES[@]}")
case "${1:-}" in
  --test) packages+=("${TEST_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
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
