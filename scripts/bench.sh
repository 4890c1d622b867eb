#!/usr/bin/env bash
# Builds and runs the benchmarks: the cost of one pass on each screen state against the floor of
# clearing the picture and stretching it to the window, then start-up, idle processor time,
# passes a second and peak memory of the real game against a bare Allegro loop under Xvfb (idle:
# both running at once, each on its own Xvfb), how soon a key press shows, against a trivial
# Xlib window in the same run, and the sound against the picture through a private PipeWire.
#
#   scripts/bench.sh            five repetitions a state, ten idle seconds, 50 presses, three
#                               idle and three busy runs of 40 s of music
#   REPS=3 IDLE=5 PRESSES=20 MUSIC=20 MUSICRUNS=1 scripts/bench.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh" test
reps="${REPS:-5}"
idle="${IDLE:-10}"

echo "== build"
cmake -S "$here" --preset default >/dev/null
cmake --build "$here/build" -j2 --target panacella bench_passes measure bareloop latency soundsync

echo "== machine"
echo "nproc: $(nproc)"
lscpu | head -n 15
free -h | head -n 2
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== one pass on each screen state (processor time; medians of $reps repetitions)"
"$here/build/bench_passes" --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

echo "== start-up, idle cost side by side and peak memory against the bare loop ($idle idle seconds)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/build/measure" "$here/build/panacella" "$here/build/bareloop" "$idle"

echo "== a key shown: press to first changed pixel, the game beside a trivial Xlib window"
"$here/build/latency" "$here/build/panacella" "${PRESSES:-50}"

echo "== sound against the picture and the keys, idle and with five busy processes on two cores"
"$here/build/soundsync" "$here/build/panacella" "$here/tests/e2e/soundserver.sh" "${MUSIC:-40}" \
  "${MUSICRUNS:-3}"
