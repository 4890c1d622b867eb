#!/usr/bin/env bash
# The web build's test stage: builds the zip with scripts/web.sh (which installs what it lacks),
# checks what the zip holds, takes the Linux build's title menu to compare with, compares the web
# build's music renderer under Node.js with the Linux build's, then plays the page unpacked from
# the zip in each browser engine: headless Chromium, Firefox ESR and WebKitGTK (tests/web/check.py,
# one browser session an engine; the site, the menu to compare with and the helper stay in place,
# so that one check can then be run alone, as check.py says). Says how long each step took.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
start=$SECONDS
took() { echo "web stage: $1 after $((SECONDS - start)) s"; }

# Xvfb, xdotool and GoogleTest for the native helper; Debian's Chromium, its driver and selenium;
# Firefox ESR and the websocket client its remote protocol is spoken over; WebKitGTK's driver
# and MiniBrowser, and the GStreamer elements its sound plays through; a sound server for all
# three to play into, and its recorder.
source "$here/scripts/lib.sh"
"$here/scripts/deps.sh" test
aptInstall "web stage" chromium chromium-driver python3-selenium firefox-esr python3-websocket \
    webkit2gtk-driver gstreamer1.0-plugins-good gstreamer1.0-pulseaudio pulseaudio \
    pulseaudio-utils >/dev/null || exit 1
took "packages"

zip="$("$here/scripts/web.sh" --probes | tail -n 1)" # the players' zip, and the test build's last
took "built $zip ($(stat -c %s "$zip") bytes)"

# The site and the menu to compare with stay in build-web/test-work after the stage, for one
# check to be run again alone (check.py says how).
work="$here/build-web/test-work"
site="$work/site"
menu="$work/menu.rgb"
rm -rf "$work" && mkdir -p "$site"
/usr/bin/python3 -m zipfile -e "$zip" "$site"
fail=0
files="$(cd "$site" && find . -type f | sort | tr '\n' ' ')"
if [ "$files" != "./favicon.png ./gamepad.js ./icon-128.png ./icon-256.png ./icon-48.png ./index.html ./manifest.webmanifest ./page.js ./panacella.js ./panacella.wasm ./sw.js ./touch.js " ]; then
    echo "FAILED: the zip holds the page and its scripts (page.js, touch.js, gamepad.js, sw.js), panacella.js, panacella.wasm, favicon.png, the manifest and its icons, nothing else: $files"
    fail=1
fi
/usr/bin/python3 -m zipfile -e "${zip%-probes.zip}.zip" "$work/players"
if grep -q -e panacellaState -e panacella_probe "$work/players/panacella.js"; then
    echo "FAILED: the players' zip carries the test build's probes"
    fail=1
fi
echo "panacella.wasm: $(stat -c %s "$site/panacella.wasm") bytes," \
    "$(gzip -9c "$site/panacella.wasm" | wc -c) gzipped"

# The native helper, and the Linux build's still title menu from the same achievements the page's
# game is given.
cmake -S "$here" --preset default >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target web_shots >/dev/null
if ! PANACELLA_WEB_REFERENCE="$menu" "$here/build/web_shots" >"$menu.log" 2>&1; then
    cat "$menu.log"
    echo "FAILED: the Linux build's title menu to compare with"
    exit 1
fi
took "took the Linux build's title menu"
"$here/tests/web/dumb_node.sh" "$here/build-web" "$here/build" || fail=1
took "compared the music under Node.js"

# The checks, one browser an engine, the three at once: each mostly waits on the game's own
# pace, and all three together use less than a core. Each engine's output is shown after, in
# turn; its pictures of a failure and its console are in a folder of its own.
shots="$here/build-web/test-shots"
rm -rf "$shots" && mkdir -p "$shots"
engines=(chromium firefox webkit)
echo "web stage: checks running in ${engines[*]} at once"
pids=()
for engine in "${engines[@]}"; do
    /usr/bin/python3 "$here/tests/web/check.py" --engine "$engine" "$site" "$menu" \
        "$here/build/web_shots" "$shots/$engine" >"$shots/$engine.log" 2>&1 &
    pids+=($!)
done
for i in "${!engines[@]}"; do
    wait "${pids[$i]}" || fail=1
    cat "$shots/${engines[$i]}.log"
done
took "ran the checks"
/usr/bin/python3 "$here/tests/web/faults.py" "$work/site" "$here/build/web_shots" || fail=1
took "ran the fault checks"
/usr/bin/python3 "$here/tests/web/touch.py" "$work/site" "$here/build/web_shots" "$shots" || fail=1
took "ran the touch, gamepad and offline checks"
exit "$fail"
