# What the build and test scripts share, sourced by them (bash): installing Debian packages,
# finding this machine's Debian mirror, fetching Debian source tarballs, the 64-bit Wine loader,
# and the bookkeeping of a run made of stages. It defines functions, and the stages' record.

# missingPackages <package>...: prints, one a line, those of the packages dpkg has not installed.
missingPackages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

# aptInstall <who> <package>...: installs what is missing of the packages, as root itself or, for
# a user, through sudo when sudo lets it; otherwise says, in <who>'s name, what to run as root
# and fails, so that nothing is built without them.
aptInstall() {
    local who="$1" missing sudo
    shift
    mapfile -t missing < <(missingPackages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=()
    elif command -v sudo >/dev/null && sudo -v; then
        sudo=(sudo)
    else
        echo "$who: cannot install as $(id -un) (no sudo, or sudo refused). As root, run:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    # sudo does not pass the environment through, so the front end is set by env behind it.
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update -qq && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# debianMirror: prints the URI of this machine's first apt source for a release's main suite (not
# -updates or -security), then a space and the keyring it is signed by when that is a file (else
# nothing more). Reads deb822 .sources files first, then sources.list (all a fresh debootstrap
# has); prints nothing when neither names one.
debianMirror() {
    local found
    found="$(awk '
        BEGIN { RS = ""; FS = "\n" }
        { uris = ""; suites = ""; key = ""
          for (i = 1; i <= NF; i++) {
              if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uris = u[1] }
              if ($i ~ /^Suites:/) { sub(/^Suites:[ \t]*/, "", $i); suites = $i }
              if ($i ~ /^Signed-By:[ \t]*\//) { sub(/^Signed-By:[ \t]*/, "", $i); key = $i }
          }
          n = split(suites, s, /[ \t]+/)
          for (j = 1; j <= n; j++)
              if (uris != "" && s[j] !~ /-/ && !found) { print uris (key != "" ? " " key : ""); found = 1 } }
        ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
    [ -n "$found" ] || found="$(awk '
        $1 == "deb" && !found {
            key = ""; i = 2
            if ($2 ~ /^\[/) { # options up to the closing bracket
                for (; i <= NF; i++) {
                    if ($i ~ /signed-by=\//) { key = $i; sub(/.*signed-by=/, "", key); sub(/\]$/, "", key) }
                    if ($i ~ /\]$/) { i++; break }
                }
            }
            if ($(i + 1) !~ /-/) { print $i (key != "" ? " " key : ""); found = 1 } }
        ' /etc/apt/sources.list 2>/dev/null || true)"
    echo "$found"
}

# fetchDebianSources <dir> <sums> <suite> <work> <source package>...: makes <dir> hold the
# upstream tarballs of those Debian source packages of <suite> that the sha256sum list <sums>
# names, each checked against it. apt fetches them (checking them against the archive's signed
# index) through a configuration of its own in <work>, from this machine's mirror: the machine's
# apt setup is left alone. Does nothing when <dir> already matches; fails, saying why, when the
# tarballs cannot be had or do not match.
fetchDebianSources() {
    local dir="$1" sums suite="$3" work="$4" mirror key
    sums="$(realpath "$2")" || return 1
    shift 4
    mkdir -p "$dir"
    (cd "$dir" && sha256sum --quiet -c "$sums" >/dev/null 2>&1) && return 0
    read -r mirror key <<<"$(debianMirror)"
    [ -n "$mirror" ] || { echo "no Debian mirror found in the machine's apt sources" >&2; return 1; }
    echo "fetching the sources of $* ($suite) from $mirror" >&2
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
    echo "deb-src ${key:+[signed-by=$key] }$mirror $suite main" >"$work/sources.list"
    local opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=-
        -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
    if ! apt-get "${opts[@]}" update >"$work/update.log" 2>&1; then
        tail -n 20 "$work/update.log" >&2
        echo "apt could not read the source index of $mirror $suite" >&2
        return 1
    fi
    # The Debian patch tarballs need not be there: only the upstream ones are asked for, and the
    # checksums decide.
    (cd "$dir" && apt-get "${opts[@]}" source --download-only --tar-only "$@") \
        >"$work/source.log" 2>&1 || true
    (cd "$dir" && sha256sum -c "$sums") >&2 || {
        echo "the sources of $* are missing or not the ones expected (see $work/source.log)" >&2
        return 1
    }
}

# wineEnv: exports what a run of the 64-bit game under Wine needs. Debian's "wine" takes the
# 32-bit loader wherever wine32 is installed, though the game is a 64-bit program and the machine
# may run no 32-bit code at all: the 64-bit loader is asked for by name; and so is the server,
# which Debian's wrapper would start to end the moment it has no client, even between two of
# the programs a start runs one after another. No prompts to install Wine's .NET and HTML
# engines, no menu entries made for the program; Wine's own messages only when asked for.
wineEnv() {
    WINELOADER="$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)"
    export WINELOADER
    [ -x /usr/lib/wine/wineserver64 ] && export WINESERVER=/usr/lib/wine/wineserver64
    export WINEDEBUG="${WINEDEBUG:--all}"
    # Ours go first, once: a script that set them runs another that sets them again.
    local ours="mscoree,mshtml=;winemenubuilder.exe=d"
    case "${WINEDLLOVERRIDES:-}" in
    "$ours"*) ;;
    *) WINEDLLOVERRIDES="$ours${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
    esac
    export WINEDLLOVERRIDES
}

# A run of stages: stage runs each, whatever the others gave, and stageSummary prints each one's
# result and time and how many passed, and fails if any failed.
stageNames=()
stageResults=()
stageSecs=()
# stage <name> <command...>: runs the command and records "passed" or "FAILED (status N)".
stage() {
    local name="$1" t=$SECONDS st=0
    shift
    echo "== $name"
    "$@" || st=$?
    stageNames+=("$name")
    stageSecs+=($((SECONDS - t)))
    if [ "$st" -eq 0 ]; then
        stageResults+=(passed)
    else
        stageResults+=("FAILED (status $st)")
        echo "== $name: FAILED"
    fi
    return "$st"
}
# stageNotRun <name> <stage>: a stage that cannot run because the one it needs failed counts as
# failed, and says so.
stageNotRun() {
    echo "== $1: not run, $2 failed"
    stageNames+=("$1")
    stageSecs+=(0)
    stageResults+=("FAILED (not run: $2 failed)")
}
# stageSummary <label>: the table, then "<label>: N passed, M failed"; fails if any failed.
stageSummary() {
    local i passed=0 failed=0
    echo
    echo "== summary"
    for i in "${!stageNames[@]}"; do
        printf '%-48s %-30s %5d s\n' "${stageNames[$i]}" "${stageResults[$i]}" "${stageSecs[$i]}"
        if [ "${stageResults[$i]}" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# What the two cross builds (windows.sh, web.sh) share: a step's output kept in a log, the library
# sources unpacked and patched, compiles run as many at a time as there are cores, the libraries
# built once per set of inputs, and the asset tools built for this machine.

# For a build script that sets "me" (its name in its messages) and "log" (its folder of logs): say
# prints a message, die prints one and ends the script, quiet runs a step as quietStep does and
# ends the script when it fails. A script may define its own after sourcing this.
say() { echo "$me: $*" >&2; }
die() {
    say "$*"
    exit 1
}
quiet() { quietStep "$log" "$@" || exit 1; }

# quietStep <log dir> <name> <command...>: runs the command with its output in <log dir>/<name>.log,
# shown (its end) only when it fails; fails then, saying where the whole log is.
quietStep() {
    local log="$1" name="$2"
    shift 2
    "$@" >"$log/$name.log" 2>&1 && return 0
    tail -n 40 "$log/$name.log" >&2
    echo "$name failed (the whole log: $log/$name.log)" >&2
    return 1
}

# unpackLibSources <sources> <work> <patch>...: unpacks the Allegro and DUMB tarballs of <sources>
# into <work> (made anew) and applies the patches to Allegro, each checked that it took (it then
# reverses cleanly). The trees are <work>/allegro-4.4.3.1 and <work>/dumb-0.9.3.
unpackLibSources() {
    local src="$1" work="$2" p
    shift 2
    rm -rf "$work" && mkdir -p "$work"
    tar -C "$work" -xzf "$src/allegro4.4_4.4.3.1.orig.tar.gz" &&
        tar -C "$work" -xzf "$src/libdumb_0.9.3.orig.tar.gz" || return 1
    for p in "$@"; do
        patch -d "$work/allegro-4.4.3.1" -p1 --forward --no-backup-if-mismatch <"$p" &&
            patch -d "$work/allegro-4.4.3.1" -p1 -R --dry-run -s <"$p" >/dev/null ||
            { echo "patch $(basename "$p") did not take"; return 1; }
    done
}

# startJob <command...>: starts the command in the background once fewer than nproc of ours run;
# waitJobs: waits for all of them and fails if any failed.
jobPids=()
startJob() {
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
    "$@" &
    jobPids+=($!)
}
waitJobs() {
    local pid st=0
    for pid in "${jobPids[@]}"; do wait "$pid" || st=1; done
    jobPids=()
    return "$st"
}

# buildDumb <dumb tree> <work> <prefix> <compiler> <archiver> <flag>... [-- <glue flag>...]: DUMB
# built from its tree, which has no build for a cross compiler, by compiling its sources directly:
# its core, helpers and Impulse Tracker reader into <prefix>/lib/libdumb.a, its Allegro glue
# (compiled with the glue flags too) into libaldmb.a, and its two headers into <prefix>/include.
buildDumb() {
    local du="$1" work="$2" prefix="$3" cc="$4" ar="$5" p
    shift 5
    local flags=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        flags+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    mkdir -p "$work/dumb/core" "$work/dumb/al"
    dumbCompile() {
        local dir="$1" src="$2"
        shift 2
        "$cc" "${flags[@]}" "$@" -c "$src" -o "$work/dumb/$dir/$(basename "$src" .c).o"
    }
    for p in "$du"/src/core/*.c "$du"/src/helpers/*.c "$du"/src/it/*.c; do
        startJob dumbCompile core "$p"
    done
    for p in "$du"/src/allegro/*.c; do
        startJob dumbCompile al "$p" "$@"
    done
    waitJobs || return 1
    "$ar" rcs "$prefix/lib/libdumb.a" "$work"/dumb/core/*.o &&
        "$ar" rcs "$prefix/lib/libaldmb.a" "$work"/dumb/al/*.o &&
        cp "$du/include/dumb.h" "$du/include/aldumb.h" "$prefix/include/"
}

# cachedLibs <cache> <build function> <what> <compiler> <file>...: sets LIBS to a folder of
# <cache> named after everything that goes into the libraries (the files' contents, the
# compiler's version, the build steps), built by "<build function> <prefix> <work dir>" unless a
# whole build of that name is there. A build takes the name only when it is whole, and removes
# the outdated ones. Its log is $log/libraries.log.
cachedLibs() {
    local cache="$1" build="$2" what="$3" compiler="$4" key prefix
    shift 4
    key="$( {
        cat "$@"
        "$compiler" --version
        declare -f "$build" unpackLibSources buildDumb startJob
    } | sha256sum | cut -c1-16)"
    prefix="$cache/libs-$key"
    # One build at a time in a cache: a second run (another worktree's, a benchmark's) waits for
    # the first instead of sharing its work folder, then finds the libraries built.
    local lock
    exec {lock}>"$cache/lock"
    flock "$lock"
    if [ -f "$prefix/lib/liballeg.a" ] && [ -f "$prefix/lib/libaldmb.a" ]; then
        echo "libraries: $prefix (built before)" >&2
    else
        echo "building $what into $prefix" >&2
        rm -rf "$prefix.part"
        quietStep "$log" libraries "$build" "$prefix.part" "$cache/work" || return 1
        rm -rf "$cache/work"
        mv "$prefix.part" "$prefix"
        find "$cache" -maxdepth 1 -name 'libs-*' ! -path "$prefix" -exec rm -rf {} +
    fi
    exec {lock}>&-
    LIBS="$prefix"
}

# crossGame <build dir> <toolchain file> <cmake option>...: the game built with the toolchain
# into <build dir>, after the asset tools and the icon drawer for this machine (in $out/host:
# the cross build runs them from there); logs in $log.
crossGame() {
    local dir="$1" toolchain="$2"
    shift 2
    echo "building the asset tools for this machine" >&2
    quietStep "$log" host-configure cmake -S "$here" --preset host-tools -B "$out/host" &&
        quietStep "$log" host-build cmake --build "$out/host" -j"$(nproc)" --target assetc itc icon ||
        return 1
    echo "building the game with $(basename "$toolchain")" >&2
    quietStep "$log" game-configure cmake -S "$here" --preset cross -B "$dir" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPANACELLA_HOST_TOOLS="$out/host" "$@" &&
        quietStep "$log" game-build cmake --build "$dir" -j"$(nproc)" --target panacella
}

# projectVersion: the game's version, as CMakeLists.txt gives it.
projectVersion() {
    sed -n 's/^project(panacella VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt"
}
