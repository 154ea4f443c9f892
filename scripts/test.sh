#!/usr/bin/env bash
# Sets up a fresh Debian machine (the game's packages and the test, fuzz and benchmark ones),
# builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer with warnings
# as errors, runs every test (GL under Xvfb with Mesa's software renderer, sound on SDL's dummy
# driver), runs every test again in a plain optimised build (which also builds the benchmarks),
# then runs the tests of threaded code under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh --test

jobs="$(nproc)"
export HALVOREEN_AUTO_RETRY=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# The leak check at exit reads the threads' dynamic TLS blocks as this compiler's sanitizer library
# recorded them; with the GL driver's libraries loaded that record can hold a wild range, and the
# check then faults ("Tracer caught signal 11") in about one run in ten of a window test. Those
# blocks are left out of its roots.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The includes follow the areas' order before anything is built.
python3 scripts/check_layers.py

# The benchmarks are built by the optimised pass below, the build they are timed in. A clean build
# without a compiler cache takes an eighth less time with the heavy headers precompiled.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVOREEN_SANITIZE=ON -DHALVOREEN_BENCH=OFF -DHALVOREEN_WERROR=ON -DHALVOREEN_PCH=ON
cmake --build build/ci -j "$jobs"
# The newcomer's curve plays hundreds of battles: it judges shares of wins, which need the
# optimised pass's speed, not the sanitizers' view of the code the other tests already cover; so
# does the walk through every level's builder and battle in the real window ("levels").
xvfb-run -a -s "-screen 0 1280x720x24" \
  ctest --test-dir build/ci --no-tests=error --output-on-failure -j "$jobs" --timeout 600 -LE 'curve|levels'

# A plain optimised build: no sanitizer pads objects or holds freed memory back from reuse, so a
# test that leans on either fails here. The game command configures the same folder without tests:
# they are switched back on here, and a pass that finds no tests fails. Built clean, each library
# and program is one batch, as in the sanitizer build: a fifth less CPU time than batches of eight.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVOREEN_TESTS=ON -DHALVOREEN_BENCH=ON -DHALVOREEN_WERROR=ON -DHALVOREEN_PCH=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0
cmake --build build/release -j "$jobs"
xvfb-run -a -s "-screen 0 1280x720x24" \
  ctest --test-dir build/release --no-tests=error --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVOREEN_TSAN=ON -DHALVOREEN_BENCH=OFF -DHALVOREEN_WERROR=ON -DHALVOREEN_PCH=ON
cmake --build build/tsan -j "$jobs" --target tsan_tests
ctest --test-dir build/tsan --no-tests=error --output-on-failure -j "$jobs" -L threads --timeout 600
