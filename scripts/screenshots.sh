#!/usr/bin/env bash
# Takes the README's pictures of the real game under Xvfb and writes them to docs/screenshots/:
# title.png (the logo with its pulse), menu.png, homeopathy.png, aftermath.png and
# faith-healing.png, each 640x480 as the window shows it. About 40 seconds.
#
#   scripts/screenshots.sh [output folder]
#
# It builds and runs the screenshot_tour program, which drives the game with the end-to-end
# harness; ./test never runs it, so the pictures change only when this script is run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/docs/screenshots}" && cd "${1:-$here/docs/screenshots}" && pwd)"
"$here/scripts/deps.sh" test
cmake -S "$here" --preset default >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target screenshot_tour
PANACELLA_SCREENSHOTS="$out" "$here/build/screenshot_tour" --gtest_brief=1
ls -l "$out"/*.png
