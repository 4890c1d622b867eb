#!/usr/bin/env bash
# Builds Panacella for browsers with Debian's emscripten: the game linked against Allegro and
# DUMB built from the sources of Debian's own packages, with the library's web platform
# (third_party/allegro/web/) added, and packed as panacella-<version>-web.zip (the page and its
# scripts, panacella.js, panacella.wasm, the icons, the manifest and the service worker). Prints
# the zip's path as its last line.
#
#   scripts/web.sh           installs what it lacks (as root, or with sudo), then builds
#   scripts/web.sh --serve   the same, then serves the page on 127.0.0.1 and prints its address
#                            (PANACELLA_WEB_PORT, else 8642) until interrupted
#   scripts/web.sh --probes  the same, and the test stage's build beside it: the game with the
#                            probes its checks and benchmark read (tests/web/probes.*), packed as
#                            panacella-<version>-web-probes.zip, whose path is then the last line
#
# The library sources, checked against third_party/allegro/sources.sha256 (the same tarballs the
# Windows build takes), and the libraries built from them are kept in the cache folder
# ($PANACELLA_WEB_CACHE, else ~/.cache/panacella-web) under a name made from everything that
# goes into them: they are built once. The game's builds go to build-web/ (host: the asset tools
# for this machine; wasm: the game for the page).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/lib.sh"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
web="$here/packaging/web"
ports="$here/third_party/allegro"
out="$here/build-web"
cache="${PANACELLA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/panacella-web}"
suite=bookworm # the checksums name the tarballs of Debian 12's packages
me=web
log="$out/log"
serve=0
probes=0
for a in "$@"; do
    case "$a" in
    --serve) serve=1 ;;
    --probes) probes=1 ;;
    *) die "unknown option: $a" ;;
    esac
done
mkdir -p "$out" "$log" "$cache"
# A Node.js of another origin on PATH cannot load emscripten's Debian modules.
export NODE_PATH=/usr/share/nodejs
# Nor is emscripten to run on a Python of another origin (a wrapper that finds one takes as long
# as the compile itself, and emcc runs a few hundred times).
export EMSDK_PYTHON=/usr/bin/python3

# ---- packages --------------------------------------------------------------------------------
# emscripten (its compiler, its frozen cache and the Node.js it runs on) and patch for the
# libraries. What the native build of the asset tools needs comes from deps.sh.
installTools() {
    "$here/scripts/deps.sh" >&2
    aptInstall web.sh emscripten patch python3 >&2
}

# ---- the library sources -----------------------------------------------------------------------
# The upstream tarballs of Debian's source packages allegro4.4 and libdumb, from the machine's
# mirror, checked against the archive's index and the Windows build's list of checksums.
fetchSources() {
    fetchDebianSources "$cache/sources" "$ports/sources.sha256" "$suite" \
        "$cache/apt" allegro4.4 libdumb || die "the library sources could not be had"
}

# ---- the static libraries ------------------------------------------------------------------------
# Allegro 4.4's portable core as the Unix port without any of its devices, our web platform's
# drivers added to its library; DUMB's core, Impulse Tracker reader and Allegro glue. Our
# patches go in first, each checked that it took (it then reverses cleanly).
buildLibs() {
    local prefix="$1" work="$2" p
    unpackLibSources "$cache/sources" "$work" "$ports"/patches/web/*.patch || return 1
    local al="$work/allegro-4.4.3.1" du="$work/dumb-0.9.3"
    cmake -S "$al" -B "$work/allegro-build" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSHARED=OFF \
        -DWANT_X11=OFF -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
        -DRT_LIBRARY=-lc &&
        cmake --build "$work/allegro-build" -j"$(nproc)" --target allegro &&
        cmake --install "$work/allegro-build" || return 1
    local cflags=(-O2 -Wall -Wno-pointer-sign -I"$prefix/include")
    mkdir -p "$work/web"
    for p in "$ports"/web/*.c; do
        emcc "${cflags[@]}" -Werror -I"$al/include" -c "$p" -o "$work/web/$(basename "$p" .c).o" ||
            return 1
    done
    emar rs "$prefix/lib/liballeg.a" "$work"/web/*.o &&
        cp "$ports/web/alweb.h" "$prefix/include/" || return 1
    buildDumb "$du" "$work" "$prefix" emcc emar "${cflags[@]}" -ffast-math -I"$du/include"
}

# The libraries' folder is named after everything that goes into them: the sources' checksums,
# the patches, the web platform's C files and header, the compiler and the build steps above.
libs() {
    cachedLibs "$cache" buildLibs "Allegro and DUMB for the web" emcc \
        "$ports/sources.sha256" "$ports"/patches/web/*.patch "$ports"/web/*.c "$ports"/web/*.h ||
        die "the libraries did not build"
}

# ---- the game --------------------------------------------------------------------------------
# The asset tools and the icon drawer run here, so they come from a native build of this tree.
game() {
    crossGame "$out/wasm" "$toolchain" -DPANACELLA_WEB_LIBS="$LIBS" || exit 1
    quiet favicon "$out/host/icon" "$out/icons"
}

# The test stage's build: the same game with its probes, in a folder of its own.
probesGame() {
    quietStep "$log" probes-configure cmake -S "$here" -B "$out/wasm-probes" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPANACELLA_TESTS=OFF \
        -DPANACELLA_HOST_TOOLS="$out/host" -DPANACELLA_WEB_LIBS="$LIBS" -DPANACELLA_WEB_PROBES=ON &&
        quietStep "$log" probes-build cmake --build "$out/wasm-probes" -j"$(nproc)" \
            --target panacella || exit 1
}

# The zip holds the page's files at its top, to be unpacked into any folder a web server serves:
# pack <game's build folder> <site folder> <zip's name after the version>.
pack() {
    local version stage zip f
    version="$(projectVersion)"
    stage="$out/$2"
    zip="$out/panacella-$version-$3.zip"
    rm -rf "$stage" "$zip" && mkdir -p "$stage"
    cp "$out/$1/panacella.js" "$out/$1/panacella.wasm" "$stage/"
    cp "$out/icons/hicolor/32x32/apps/panacella.png" "$stage/favicon.png"
    for f in 48 128 256; do
        cp "$out/icons/hicolor/${f}x$f/apps/panacella.png" "$stage/icon-$f.png"
    done
    for f in index.html page.js touch.js gamepad.js manifest.webmanifest; do
        cp "$web/$f" "$stage/"
    done
    # The service worker keeps every other file under a name made from all of them, so that a
    # new build replaces the old copy.
    local files build
    files="$(cd "$stage" && ls | tr '\n' ' ' | sed 's/ $//')"
    build="$(cd "$stage" && cat $files | sha256sum | cut -c1-16)"
    sed -e "s/@BUILD@/$build/" -e "s/@FILES@/$files/" "$web/sw.js" >"$stage/sw.js"
    (cd "$stage" && cmake -E tar cf "$zip" --format=zip -- *)
    say "$(stat -c %s "$out/$1/panacella.wasm") bytes of wasm, $(stat -c %s "$zip") zipped"
    echo "$zip"
}

# Serves the unpacked site on this machine only, until interrupted.
serveSite() {
    local port="${PANACELLA_WEB_PORT:-8642}"
    echo "http://127.0.0.1:$port/"
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$out/site" "$port" >&2
}

installTools
fetchSources
libs
game
pack wasm site web
if [ "$probes" = 1 ]; then
    probesGame
    pack wasm-probes site-probes web-probes
fi
[ "$serve" = 1 ] && serveSite
exit 0
