#!/usr/bin/env bash
# Builds Panacella for browsers with Debian's emscripten: the game linked against Allegro and
# DUMB built from the sources of Debian's own packages, with the library's web platform
# (packaging/web/) added, and packed as panacella-<version>-web.zip (the page and its scripts,
# panacella.js, panacella.wasm, the icons, the manifest and the service worker). Prints the zip's
# path as its last line.
#
#   scripts/web.sh           installs what it lacks (as root, or with sudo), then builds
#   scripts/web.sh --serve   the same, then serves the page on 127.0.0.1 and prints its address
#                            (PANACELLA_WEB_PORT, else 8642) until interrupted
#
# The library sources, checked against packaging/windows/sources.sha256 (the same tarballs the
# Windows build takes), and the libraries built from them are kept in the cache folder
# ($PANACELLA_WEB_CACHE, else ~/.cache/panacella-web) under a name made from everything that
# goes into them: they are built once. The game's builds go to build-web/ (host: the asset tools
# for this machine; wasm: the game for the page).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/lib.sh"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
web="$here/packaging/web"
out="$here/build-web"
cache="${PANACELLA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/panacella-web}"
suite=bookworm # the checksums name the tarballs of Debian 12's packages
me=web
log="$out/log"
serve=0
[ "${1:-}" = --serve ] && serve=1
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
    fetchDebianSources "$cache/sources" "$here/packaging/windows/sources.sha256" "$suite" \
        "$cache/apt" allegro4.4 libdumb || die "the library sources could not be had"
}

# ---- the static libraries ------------------------------------------------------------------------
# Allegro 4.4's portable core as the Unix port without any of its devices, our web platform's
# drivers added to its library; DUMB's core, Impulse Tracker reader and Allegro glue. Our
# patches go in first, each checked that it took (it then reverses cleanly).
buildLibs() {
    local prefix="$1" work="$2" p
    unpackLibSources "$cache/sources" "$work" "$web"/patches/*.patch || return 1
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
    mkdir -p "$work/web" "$work/dumb/core" "$work/dumb/al"
    for p in "$web"/*.c; do
        emcc "${cflags[@]}" -Werror -I"$al/include" -c "$p" -o "$work/web/$(basename "$p" .c).o" ||
            return 1
    done
    emar rs "$prefix/lib/liballeg.a" "$work"/web/*.o &&
        cp "$web/alweb.h" "$prefix/include/" || return 1
    # DUMB has no build for this compiler: its sources are compiled directly.
    compile() {
        local dir="$1" src="$2"
        shift 2
        emcc "${cflags[@]}" -ffast-math -I"$du/include" "$@" -c "$src" \
            -o "$work/dumb/$dir/$(basename "$src" .c).o"
    }
    for p in "$du"/src/core/*.c "$du"/src/helpers/*.c "$du"/src/it/*.c; do
        startJob compile core "$p"
    done
    for p in "$du"/src/allegro/*.c; do
        startJob compile al "$p"
    done
    waitJobs || return 1
    emar rcs "$prefix/lib/libdumb.a" "$work"/dumb/core/*.o &&
        emar rcs "$prefix/lib/libaldmb.a" "$work"/dumb/al/*.o &&
        cp "$du/include/dumb.h" "$du/include/aldumb.h" "$prefix/include/"
}

# The libraries' folder is named after everything that goes into them: the sources' checksums,
# the patches, the web platform's C files and header, the compiler and the build steps above.
libs() {
    cachedLibs "$cache" buildLibs "Allegro and DUMB for the web" emcc \
        "$here/packaging/windows/sources.sha256" "$web"/patches/*.patch "$web"/*.c "$web"/*.h || die "the libraries did not build"
}

# ---- the game --------------------------------------------------------------------------------
# The asset tools and the icon drawer run here, so they come from a native build of this tree.
game() {
    crossGame "$out/wasm" "$toolchain" -DPANACELLA_WEB_LIBS="$LIBS" || exit 1
    quiet favicon "$out/host/icon" "$out/icons"
}

# The zip holds the page's files at its top, to be unpacked into any folder a web server serves.
pack() {
    local version stage zip f
    version="$(projectVersion)"
    stage="$out/site"
    zip="$out/panacella-$version-web.zip"
    rm -rf "$stage" "$zip" && mkdir -p "$stage"
    cp "$out/wasm/panacella.js" "$out/wasm/panacella.wasm" "$stage/"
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
    say "$(stat -c %s "$out/wasm/panacella.wasm") bytes of wasm, $(stat -c %s "$zip") zipped"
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
pack
[ "$serve" = 1 ] && serveSite
exit 0
