#!/usr/bin/env bash
# Runs the README's ./test or ./play on a fresh minimal Debian root, as on a newcomer's new
# machine: the commit at HEAD of this repository, cloned into a root that holds only what
# `debootstrap --variant=minbase` gives, and git (the README's first step).
#
#   scripts/fresh-root.sh RELEASE test|user-test|play [--again]
#
# RELEASE: bookworm (Debian 12) or trixie (Debian 13). Needs root, and installs on this machine
# what it needs itself (debootstrap; for play Xvfb and python3-xlib).
#   test    ./test as root.
#   user-test  ./test as an ordinary user whose sudo works, as the README has a developer run it.
#   play    ./play as an ordinary user whose sudo works (what this script sets up in the root is
#           sudo and that user: a newcomer's machine), its window on an X server of this machine;
#           once the game draws, it is closed as a window manager's close button closes it, and
#           ./play must end with status 0.
#   --again runs the command a second time in the same root, to time a run with nothing to
#           install.
# Environment: PANACELLA_TEST_WINDOWS and PANACELLA_TEST_WEB, when set, are passed on to ./test.
# The pristine root of each release is kept in PANACELLA_CI_CACHE (default
# /var/cache/panacella-ci) and each run's root is made under PANACELLA_CI_WORK (default
# /var/tmp/panacella-ci) and removed after it.
# The mirror is the one this machine's apt uses (or PANACELLA_CI_MIRROR).
set -euo pipefail
usage() {
    echo "usage: $0 bookworm|trixie test|user-test|play [--again]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
release="$1"
mode="$2"
again="${3:-}"
case "$release" in bookworm | trixie) ;; *) usage ;; esac
case "$mode" in test | user-test | play) ;; *) usage ;; esac
case "$again" in "" | --again) ;; *) usage ;; esac
[ "$(id -u)" -eq 0 ] || {
    echo "fresh-root.sh: run it as root: it makes a root, mounts into it and enters it" >&2
    exit 2
}
repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/scripts/lib.sh"
cache="${PANACELLA_CI_CACHE:-/var/cache/panacella-ci}"
work="${PANACELLA_CI_WORK:-/var/tmp/panacella-ci}"
tag="[$release $mode]"
t0=$SECONDS
say() { echo "$tag $* ($((SECONDS - t0)) s)"; }

# This machine's tools.
host=(debootstrap)
[ "$mode" = play ] && host+=(xvfb python3-xlib) # and Debian's python3, which that is for
if [ -n "$(missingPackages "${host[@]}")" ]; then
    say "installing on this machine: $(missingPackages "${host[@]}" | tr '\n' ' ')"
    aptInstall fresh-root.sh "${host[@]}" >/dev/null
fi

# Mounts under a path, deepest last, as this machine's mount table lists them.
mounted_under() { awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts; }

# Removes a root only when nothing is mounted in it: a root removed with /dev bound into it
# would remove this machine's device files.
remove_root() {
    if [ -n "$(mounted_under "$1")" ]; then
        echo "$tag still mounted, NOT removed: $1" >&2
        mounted_under "$1" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}

# The pristine root, made once per release and kept; one maker at a time.
mkdir -p "$cache" "$work"
base="$cache/$release.tar"
exec {lock}>"$cache/$release.lock"
flock "$lock"
if [ ! -s "$base" ]; then
    url="${PANACELLA_CI_MIRROR:-$(debianMirror | cut -d' ' -f1)}"
    [ -n "$url" ] || { echo "$tag no Debian mirror in this machine's apt sources" >&2; exit 1; }
    boot="$work/debootstrap-$release-$$"
    say "debootstrap --variant=minbase $release (the mirror of this machine's apt sources)"
    if ! debootstrap --variant=minbase "$release" "$boot" "$url" >"$boot.log" 2>&1; then
        tail -n 20 "$boot.log"
        remove_root "$boot"
        exit 1
    fi
    tar -C "$boot" --numeric-owner -cf "$base.part" . && mv "$base.part" "$base"
    remove_root "$boot"
    rm -f "$boot.log"
    say "pristine root kept in $base"
fi
flock -u "$lock"

root="$work/$release-$mode-$$"
mounts=()
xvfb=""
# Whatever runs in the root was started by this run.
kill_in_root() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -s "$1" "${p#/proc/}" 2>/dev/null
    done
}
cleanup() {
    set +e
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    kill_in_root TERM
    sleep 1
    kill_in_root KILL
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" 2>/dev/null
    done
    [ -d "$root" ] && remove_root "$root"
    rm -f "$root".before "$root".setup "$root".after "$root".again "$root".display "$root".*.log
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# mnt <mount arguments...> <target>: mounts, records the target for the clean-up, and keeps
# mounts made later under it from reaching this machine's own tree.
mnt() {
    local target="${*: -1}"
    mount "$@" || return 1
    mounts+=("$target")
    mount --make-rslave "$target"
}

mkdir "$root"
tar -C "$root" --numeric-owner -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
mnt -t proc proc "$root/proc"
mnt --rbind /sys "$root/sys"
mnt --bind /dev "$root/dev"
mnt --bind /dev/pts "$root/dev/pts"
mnt -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
git -C "$repo" bundle create -q "$root/tmp/panacella.bundle" HEAD
chmod 644 "$root/tmp/panacella.bundle"
say "fresh root $root from $base; commit $(git -C "$repo" rev-parse --short HEAD)"

passenv=()
for v in PANACELLA_TEST_WINDOWS PANACELLA_TEST_WEB; do
    [ -n "${!v+set}" ] && passenv+=("$v=${!v}")
done
as_root() {
    env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 "${passenv[@]}" chroot "$root" bash -c "$1"
}
installed() { as_root "dpkg-query -W -f='\${db:Status-Abbrev} \${Package}\n'" | awk '$1 == "ii" { print $2 }' | sort; }

# What a newcomer does before the README's commands: installs git and clones (here from a bundle
# of the commit). For play the machine also has sudo and an ordinary user, whose sudo first
# refuses (deps.sh must then say what to run as root) and then works, asking for no password
# since no one is there to type it.
setup="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git"
[ "$mode" != test ] && setup+=" sudo && useradd -m -s /bin/bash player"
installed >"$root.before"
as_root "$setup" >"$root.setup.log" 2>&1 || { cat "$root.setup.log"; say "the set-up failed"; exit 1; }
installed >"$root.setup"
say "packages: $(wc -l <"$root.before") in the pristine root; the newcomer's set-up added $(comm -13 "$root.before" "$root.setup" | wc -l): $(comm -13 "$root.before" "$root.setup" | tr '\n' ' ')"

status=0
run_test() {
    local st=0 t=$SECONDS
    as_root "cd /root/panacella && ./test" || st=$?
    say "./test ended with status $st after $((SECONDS - t)) s"
    return "$st"
}

# as_player <command>: runs it as the user, in its home folder, with the display when there is one.
as_player() {
    local uid gid
    uid="$(chroot "$root" id -u player)" && gid="$(chroot "$root" id -g player)" || return 1
    env -i HOME=/home/player USER=player LOGNAME=player LANG=C.UTF-8 ${dpy:+DISPLAY="$dpy"} \
        "${passenv[@]}" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
        setsid -w /usr/sbin/chroot --userspec="$uid:$gid" "$root" bash -c "cd && $1"
}

dpy=""
run_play() {
    local st=0 t=$SECONDS shot="$work/play-$release.png" out
    if [ ! -d "$root/home/player/panacella" ]; then
        as_player "git -c advice.detachedHead=false clone -q /tmp/panacella.bundle panacella" || return 1
        # Before the user may use sudo: the packages script must say what to run as root, and fail.
        out="$(as_player "panacella/scripts/deps.sh" 2>&1 </dev/null)" &&
            { echo "$out"; say "deps.sh succeeded for a user whose sudo refuses"; return 1; }
        grep -q '^  apt-get update && apt-get install -y --no-install-recommends cmake ' <<<"$out" ||
            { echo "$out"; say "deps.sh did not say what to run as root"; return 1; }
        say "deps.sh for a user whose sudo refuses: fails, and says: $(tail -n 1 <<<"$out")"
        echo 'player ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/player"
        chmod 440 "$root/etc/sudoers.d/player"
    fi
    mkdir -p "$root/tmp/.X11-unix"
    chmod 1777 "$root/tmp/.X11-unix"
    if [ -z "$xvfb" ]; then
        # The X server runs here, outside the root, so that nothing only the check needs is
        # installed in it; the root reaches it through the socket folder.
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root.display" 2>"$root.xvfb.log" &
        xvfb=$!
        for _ in $(seq 100); do [ -s "$root.display" ] && break; sleep 0.1; done
        [ -s "$root.display" ] || { echo "$tag Xvfb did not start"; cat "$root.xvfb.log"; return 1; }
        mnt --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || return 1
    fi
    dpy=":$(head -n 1 "$root.display")"
    as_player "cd panacella && ./play" >"$root.play.log" 2>&1 </dev/null &
    local pid=$!
    tail -n +1 -f --pid="$pid" "$root.play.log" | sed 's/^/  play| /' &
    local follower=$!
    local close=0
    DISPLAY="$dpy" /usr/bin/python3 "$repo/scripts/close-window.py" Panacella "$pid" 900 "$shot" \
        >"$root.close.log" 2>&1 || close=$?
    # After the close: the game's quit notice and fade-out take a few seconds.
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$tag ./play still running 30 s after the close: stopped"
        kill_in_root KILL
    fi
    wait "$pid" || st=$?
    wait "$follower" 2>/dev/null
    while read -r line; do say "$line"; done <"$root.close.log"
    [ "$close" -eq 0 ] && say "its picture: $shot"
    say "./play ended with status $st after $((SECONDS - t)) s (closing it: $close)"
    [ "$close" -eq 0 ] && [ "$st" -eq 0 ]
}

# ./test as the user, whose sudo works from the start: the packages are installed through it.
run_user_test() {
    local st=0 t=$SECONDS
    if [ ! -d "$root/home/player/panacella" ]; then
        as_player "git -c advice.detachedHead=false clone -q /tmp/panacella.bundle panacella" || return 1
        echo 'player ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/player"
        chmod 440 "$root/etc/sudoers.d/player"
    fi
    as_player "cd panacella && ./test" </dev/null || st=$?
    say "./test as the user ended with status $st after $((SECONDS - t)) s"
    return "$st"
}

run() {
    if [ "$mode" = test ]; then
        [ "$1" = 1 ] && { as_root "git -c advice.detachedHead=false clone -q /tmp/panacella.bundle /root/panacella" || return 1; }
        run_test
    elif [ "$mode" = user-test ]; then
        run_user_test
    else
        run_play
    fi
}

run 1 || status=$?
installed >"$root.after"
say "packages: ./$mode installed $(comm -13 "$root.setup" "$root.after" | wc -l): $(comm -13 "$root.setup" "$root.after" | tr '\n' ' ')"
if [ "$again" = --again ]; then
    st2=0
    run 2 || st2=$?
    installed >"$root.again"
    say "second run: status $st2; it installed $(comm -13 "$root.after" "$root.again" | wc -l) packages"
    [ "$status" -ne 0 ] || status=$st2
fi
say "result: $([ "$status" -eq 0 ] && echo passed || echo "FAILED (status $status)")"
exit "$status"
