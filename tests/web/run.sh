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

zip="$("$here/scripts/web.sh" | tail -n 1)"
took "built $zip ($(stat -c %s "$zip") bytes)"

site="$here/build-web/test-site"
menu="$here/build-web/test-menu.rgb"
rm -rf "$site" && mkdir -p "$site"
/usr/bin/python3 -m zipfile -e "$zip" "$site"
fail=0
files="$(cd "$site" && find . -type f | sort | tr '\n' ' ')"
if [ "$files" != "./favicon.png ./index.html ./page.js ./panacella.js ./panacella.wasm " ]; then
    echo "FAILED: the zip holds the page, page.js, panacella.js, panacella.wasm and favicon.png, nothing else: $files"
    fail=1
fi
echo "panacella.wasm: $(stat -c %s "$site/panacella.wasm") bytes," \
    "$(gzip -9c "$site/panacella.wasm" | wc -c) gzipped"

# The native helper, and the Linux build's still title menu from the same achievements the page's
# game is given.
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target web_shots >/dev/null
if ! PANACELLA_WEB_REFERENCE="$menu" "$here/build/web_shots" >"$menu.log" 2>&1; then
    cat "$menu.log"
    echo "FAILED: the Linux build's title menu to compare with"
    exit 1
fi
took "took the Linux build's title menu"
"$here/tests/web/dumb_node.sh" "$here/build-web" "$here/build" || fail=1
took "compared the music under Node.js"

# The checks, one browser an engine; each engine's pictures of a failure and console in a folder
# of its own.
shots="$here/build-web/test-shots"
rm -rf "$shots"
for engine in chromium firefox webkit; do
    /usr/bin/python3 "$here/tests/web/check.py" --engine "$engine" "$site" "$menu" \
        "$here/build/web_shots" "$shots/$engine" || fail=1
    took "ran the checks in $engine"
done
exit "$fail"
