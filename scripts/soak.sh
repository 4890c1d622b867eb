#!/usr/bin/env bash
# The long soak: the real game loop under seeded random play for ten million ticks (about 46
# hours of game time), checking the game's invariants after every tick. A failure names the
# seed and the tick; SOAK_FIRST_SEED=<seed> SOAK_SEEDS=1 replays it exactly.
#
#   scripts/soak.sh [ticks per seed] [seeds] [--sanitize]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ticks="${1:-1000000}"
seeds="${2:-10}"
build="$here/build"
preset=default
if [ "${3:-}" = --sanitize ]; then
  build="$here/build-san"
  preset=sanitize
fi
"$here/scripts/deps.sh" test
cmake -S "$here" --preset "$preset" >/dev/null
cmake --build "$build" -j"$(nproc)" --target unit_tests
cd "$build"
start=$(date +%s)
SOAK_TICKS="$ticks" SOAK_SEEDS="$seeds" ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
  ./unit_tests --gtest_filter='Soak.*'
echo "soak: $((ticks * seeds)) ticks in $(($(date +%s) - start)) s"
