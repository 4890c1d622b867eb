#!/usr/bin/env bash
# The web build's test stage: builds the zip with scripts/web.sh (which installs what it lacks),
# checks what the zip holds, takes the Linux build's title menu to compare with, compares the web
# build's music renderer under Node.js with the Linux build's, then plays the page unpacked from
# the zip in headless Chromium (tests/web/check.py, one browser session for every check). Says
# how long each step took.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
start=$SECONDS
took() { echo "web stage: $1 after $((SECONDS - start)) s"; }

# Xvfb, xdotool and GoogleTest for the native helper; Debian's Chromium, its driver and selenium
# for the browser.
source "$here/scripts/lib.sh"
"$here/scripts/deps.sh" test
aptInstall "web stage" chromium chromium-driver python3-selenium >/dev/null || exit 1

zip="$("$here/scripts/web.sh" --probes | tail -n 1)" # the players' zip, and the test build's last
took "built $zip ($(stat -c %s "$zip") bytes)"

work="$(mktemp -d /tmp/panacella-web-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/site"
/usr/bin/python3 -m zipfile -e "$zip" "$work/site"
fail=0
files="$(cd "$work/site" && find . -type f | sort | tr '\n' ' ')"
if [ "$files" != "./favicon.png ./gamepad.js ./icon-128.png ./icon-256.png ./icon-48.png ./index.html ./manifest.webmanifest ./page.js ./panacella.js ./panacella.wasm ./sw.js ./touch.js " ]; then
    echo "FAILED: the zip holds the page and its scripts (page.js, touch.js, gamepad.js, sw.js), panacella.js, panacella.wasm, favicon.png, the manifest and its icons, nothing else: $files"
    fail=1
fi
/usr/bin/python3 -m zipfile -e "${zip%-probes.zip}.zip" "$work/players"
if grep -q -e panacellaState -e panacella_probe "$work/players/panacella.js"; then
    echo "FAILED: the players' zip carries the test build's probes"
    fail=1
fi
echo "panacella.wasm: $(stat -c %s "$work/site/panacella.wasm") bytes," \
    "$(gzip -9c "$work/site/panacella.wasm" | wc -c) gzipped"

# The native helper, and the Linux build's still title menu from the same achievements the page's
# game is given.
cmake -S "$here" --preset default >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target web_shots >/dev/null
if ! PANACELLA_WEB_REFERENCE="$work/menu.rgb" "$here/build/web_shots" >"$work/reference.log" 2>&1; then
    cat "$work/reference.log"
    echo "FAILED: the Linux build's title menu to compare with"
    exit 1
fi
took "took the Linux build's title menu"
"$here/tests/web/dumb_node.sh" "$here/build-web" "$here/build" || fail=1
took "compared the music under Node.js"

shots="$here/build-web/test-shots"
rm -rf "$shots" && mkdir -p "$shots"
/usr/bin/python3 "$here/tests/web/check.py" "$work/site" "$work/menu.rgb" "$here/build/web_shots" \
    "$shots" || fail=1
took "ran the checks"
/usr/bin/python3 "$here/tests/web/faults.py" "$work/site" "$here/build/web_shots" || fail=1
took "ran the fault checks"
/usr/bin/python3 "$here/tests/web/touch.py" "$work/site" "$here/build/web_shots" "$shots" || fail=1
took "ran the touch, gamepad and offline checks"
exit "$fail"
