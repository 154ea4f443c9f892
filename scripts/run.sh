#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game (plain optimised build) and starts it in the
# install folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVOREEN_TESTS=OFF -DHALVOREEN_BENCH=OFF
if cmake --build build/release --target help | grep -q '^halvoreen:'; then
  cmake --build build/release -j "$(nproc)" --target halvoreen
  exec "$root/build/release/halvoreen" "$@"
else
  cmake --build build/release -j "$(nproc)"
  echo "Built the libraries; the game executable does not exist yet."
fi
