#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game (plain optimised build) and starts it on the
# repository's install folder (its data), unless CORVATH_DIR names another.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVOREEN_TESTS=OFF -DHALVOREEN_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target halvoreen
export CORVATH_DIR="${CORVATH_DIR:-$root/install}"
exec "$root/build/release/halvoreen" "$@"
