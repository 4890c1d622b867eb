#!/usr/bin/env bash
# Package check: builds the Debian package from a tested build and holds it to what Debian's own
# checkers and a distribution's packager ask: lintian with no error or warning, a valid desktop
# entry and software-centre metadata, the games layout, and the versions and dependencies right.
#
#   tests/package/check.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: check.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d /tmp/panacella-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Into a folder of its own, so that it neither meets nor leaves a package in the build folder.
if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
debs=("$work"/out/panacella-*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in ${debs[*]}"; exit 1; }
deb="${debs[0]}"
root="$work/root"
dpkg-deb -x "$deb" "$root"
field() { dpkg-deb -f "$deb" "$1"; }
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# lintian: every tag it prints is shown; an error or a warning fails. Run as root it first warns
# about that, which is no tag. Its temporary files (mldbm-elf-*, which it leaves behind) go into
# the work folder, removed with it.
mkdir "$work/tmp"
TMPDIR="$work/tmp" lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian.log"
cat "$work/lintian.log"
grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"

# The desktop entry: desktop-file-validate prints nothing for an entry with no fault.
entry="$root/usr/share/applications/panacella.desktop"
out="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$out" ] || fail "desktop entry: $out"
grep -q '^Categories=.*Game;' "$entry" || fail "the desktop entry is not listed under games"

# The software-centre metadata, one file named after its ID: no error and no warning, the whole
# tree as well (which is how Debian 13's lintian runs it, and where a file name that is not the
# ID warns), and a home page (which AppStream 1.0 asks for and 0.16 does not).
metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
metainfo="${metainfos[0]}"
[ ${#metainfos[@]} -eq 1 ] && [ -f "$metainfo" ] || fail "not one metainfo file: ${metainfos[*]}"
id="$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "metainfo file $metainfo is not named after its ID $id"
{ appstreamcli validate --no-net "$metainfo"; appstreamcli validate-tree --no-net "$root"; } >"$work/appstream.log" 2>&1
cat "$work/appstream.log"
grep -q '<component type="desktop-application">' "$metainfo" || fail "not a desktop application"
grep -q '^ *<url type="homepage">https\?://[^<]*</url>$' "$metainfo" || fail "the metainfo has no home page"
grep -Eq '^ *[EW]: ' "$work/appstream.log" && fail "appstreamcli reports errors or warnings"

# The games layout: the launcher in /usr/games, and the game where the launcher looks for it.
launcher="$root/usr/games/panacella"
[ -x "$launcher" ] || fail "no launcher at /usr/games/panacella"
rel="$(sed -n 's|^game="$(dirname "$(readlink -f "$0")")/\(.*\)"$|\1|p' "$launcher")"
[ -n "$rel" ] && [ -x "$root/usr/games/$rel" ] && file -b "$root/usr/games/$rel" | grep -q ELF \
    || fail "the launcher looks for the game at usr/games/$rel, where there is none"
for f in usr/share/man/man6/panacella.6.gz usr/share/doc/panacella/copyright \
    usr/share/doc/panacella/changelog.gz; do
    [ -s "$root/$f" ] || fail "no $f"
done
for s in 16 32 48 64 128 256; do
    [ -s "$root/usr/share/icons/hicolor/${s}x${s}/apps/panacella.png" ] || fail "no ${s}x${s} icon"
done

# One version throughout: the package's, the changelog's newest entry, the metainfo's newest
# release, the manual page's footer.
version="$(field Version)"
[ "$(zcat "$root/usr/share/doc/panacella/changelog.gz" | sed -n '1s/^panacella (\([^)]*\)).*/\1/p')" = "$version" ] \
    || fail "the changelog's newest entry is not version $version"
[ "$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)" = "$version" ] \
    || fail "the metainfo's newest release is not version $version"
zcat "$root/usr/share/man/man6/panacella.6.gz" | grep -q "^\.TH PANACELLA 6 .*\"Panacella $version\"" \
    || fail "the manual page does not name version $version"

# The libraries the game links to are filled in from the binary, and the copyright file names
# the licence of each.
depends="$(field Depends)"
echo "Depends: $depends"
deps="$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')"
# Debian 13 renamed the libraries with a t64 suffix; either name is the library.
for lib in liballegro4.4 libdumb1 libaldmb1 libc6; do
    grep -Eqx "${lib//./\\.}(t64)?" <<<"$deps" || fail "Depends lacks $lib"
done
for lib in $deps; do
    grep -q "/usr/share/doc/$lib/copyright" "$root/usr/share/doc/panacella/copyright" \
        || fail "the copyright file does not name the licence of $lib"
done
[ "$(field Section)" = games ] || fail "section is $(field Section), not games"

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures failed"
    exit 1
fi
echo "package check: passed"
