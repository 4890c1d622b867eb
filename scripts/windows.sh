#!/usr/bin/env bash
# Builds Panacella for Windows on Debian: cross-compiled with MinGW-w64 for 64-bit Windows, linked
# statically against Allegro and DUMB built from the sources of Debian's own packages, and packed
# as panacella-<version>-windows.zip (panacella.exe, README.txt, LICENSE.txt). Prints the zip's
# path as its last line.
#
#   scripts/windows.sh           installs what it lacks (as root, or with sudo; otherwise it says
#                                what to run as root, and stops), then builds
#
# The library sources, checked against third_party/allegro/sources.sha256, and the libraries built
# from them are kept in the cache folder ($PANACELLA_WINDOWS_CACHE, else ~/.cache/panacella-windows)
# under a name made from everything that goes into them: they are built once. The game's builds
# go to build-windows/ (host: the asset tools for this machine; cross: the game for Windows).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/lib.sh"
win="$here/packaging/windows"
ports="$here/third_party/allegro"
out="$here/build-windows"
cache="${PANACELLA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/panacella-windows}"
triplet=x86_64-w64-mingw32
# The sources are those of Debian 12's packages, whichever release this machine runs: the
# checksums in the repo name exactly those tarballs.
suite=bookworm
me=windows
log="$out/log"
mkdir -p "$out" "$log" "$cache"

# ---- packages --------------------------------------------------------------------------------
# The cross compiler and patch for the libraries; Wine (64-bit, as the game is) and unzip for the
# tests. What the native build of the asset tools needs comes from deps.sh. Output to stderr: the
# last line on stdout is the zip's path.
installTools() {
    "$here/scripts/deps.sh" >&2
    aptInstall windows.sh g++-mingw-w64-x86-64 wine wine64 unzip patch >&2
}

# ---- the library sources -----------------------------------------------------------------------
# The upstream tarballs of Debian's source packages allegro4.4 and libdumb, from the machine's
# mirror, checked against the archive's index and our list of checksums.
fetchSources() {
    fetchDebianSources "$cache/sources" "$ports/sources.sha256" "$suite" "$cache/apt" allegro4.4 \
        libdumb ||
        die "the library sources could not be had"
}

# ---- the static libraries ------------------------------------------------------------------------
# Allegro 4.4 without its add-ons, examples, tools and docs; DUMB's core and Impulse Tracker
# reader, and its Allegro glue, each into a static library. Our patches go in first, each checked
# that it took (it then reverses cleanly). A pointer is 64 bits and a long 32 on 64-bit Windows:
# a cast between a pointer and a narrower integer fails the build.
buildLibs() {
    local narrow="-Werror=pointer-to-int-cast -Werror=int-to-pointer-cast"
    local prefix="$1" work="$2" p
    unpackLibSources "$cache/sources" "$work" "$ports"/patches/windows/*.patch || return 1
    local al="$work/allegro-4.4.3.1" du="$work/dumb-0.9.3"
    MINGDIR="$prefix" cmake -S "$al" -B "$work/allegro-build" -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$win/$triplet.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$narrow" -DCMAKE_INSTALL_PREFIX="$prefix" -DSHARED=OFF \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF &&
        cmake --build "$work/allegro-build" -j"$(nproc)" &&
        cmake --install "$work/allegro-build" || return 1
    buildDumb "$du" "$work" "$prefix" "$triplet-gcc" "$triplet-ar" -O2 -ffast-math \
        -fomit-frame-pointer -Wno-pointer-sign $narrow -I"$du/include" \
        -- -DALLEGRO_STATICLINK -I"$prefix/include"
}

# The libraries' folder is named after everything that goes into them: the sources' checksums,
# the patches, the toolchain file, the compiler and the build steps above. A change to any of
# them builds anew; otherwise the last build is used.
libs() {
    cachedLibs "$cache" buildLibs "Allegro and DUMB for Windows" "$triplet-gcc" \
        "$ports/sources.sha256" "$ports"/patches/windows/*.patch "$win/$triplet.cmake" ||
        die "the libraries did not build"
}

# ---- the game --------------------------------------------------------------------------------
# The asset tools and the icon drawer run here, so they come from a native build of this tree;
# the cross build runs them from there.
game() {
    crossGame "$out/cross" "$win/$triplet.cmake" -DPANACELLA_WINDOWS_LIBS="$LIBS" || exit 1
}

# The player's README.txt: the parts of README.md between the marks <!-- README.txt --> and
# <!-- /README.txt -->, each on a line of its own, in their order, a blank line between them, and
# without Markdown's bold and code marks.
windowsReadme() {
    printf 'Panacella\n=========\n\n'
    awk '$0 == "<!-- README.txt -->" { if (n++) print ""; on = 1; next }
         $0 == "<!-- /README.txt -->" { on = 0; next }
         on' "$here/README.md" | sed 's/\*\*//g; s/`//g'
}

# The zip holds its files at the top: Windows unpacks it into a folder named after it. Text
# files get Windows line ends, so that every Notepad shows them right.
pack() {
    local version stage zip
    version="$(projectVersion)"
    stage="$out/zip"
    zip="$out/panacella-$version-windows.zip"
    rm -rf "$stage" "$zip" && mkdir -p "$stage"
    "$triplet-strip" -o "$stage/panacella.exe" "$out/cross/panacella.exe"
    windowsReadme | sed 's/$/\r/' >"$stage/README.txt"
    sed 's/$/\r/' "$here/LICENSE" >"$stage/LICENSE.txt"
    (cd "$stage" && cmake -E tar cf "$zip" --format=zip panacella.exe README.txt LICENSE.txt)
    say "$(stat -c %s "$zip") bytes"
    echo "$zip"
}

installTools
fetchSources
libs
game
pack
