#!/usr/bin/env bash
# DUMB as the web build has it against DUMB as the Linux build has it, where that is cheaper than
# in a browser: the module renderer built with emscripten from the web build's own libraries and
# game code, run under Node.js, renders the title music to the same bytes as the native one.
#
#   tests/web/dumb_node.sh BUILD_WEB NATIVE_BUILD
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
web="$1" native="$2"
seconds=30
libs="$(sed -n 's/^PANACELLA_WEB_LIBS:PATH=//p' "$web/wasm/CMakeCache.txt")"
[ -d "$libs" ] || { echo "no web libraries named in $web/wasm/CMakeCache.txt"; exit 1; }
work="$(mktemp -d /tmp/panacella-dumb-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export NODE_PATH=/usr/share/nodejs # a Node.js of another origin cannot load emscripten's modules
# The renderer with the game's asset code from the web build (Allegro's web platform, which it
# never starts, comes along with its JavaScript); the whole file system is the
# machine's (NODERAWFS), and the module compiles before main (a Node with fetch would try it).
em++ -O2 -std=c++17 -I"$here/src" -I"$web/wasm/gen" -isystem "$libs/include" "$here/tools/view/rendermod.cpp" \
    "$web/wasm/libpanacella_core.a" -L"$libs/lib" -laldmb -ldumb -lalleg \
    --js-library="$here/packaging/web/platform.js" -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0 \
    -o "$work/rendermod.js" >"$work/link.log" 2>&1 || { cat "$work/link.log"; exit 1; }
cmake --build "$native" -j"$(nproc)" --target rendermod >/dev/null
node "$work/rendermod.js" 11 "$seconds" "$work/web.wav" >/dev/null
"$native/rendermod" 11 "$seconds" "$work/native.wav" >/dev/null
if ! cmp -s "$work/web.wav" "$work/native.wav"; then
    echo "FAILED: the title music rendered by the web build's DUMB differs from the Linux build's:"
    cmp "$work/web.wav" "$work/native.wav" | head -n 1 || true
    exit 1
fi
echo "the title music, $seconds s rendered by the web build's DUMB under Node.js: the Linux build's bytes"
