#!/usr/bin/env bash
# A private sound server as a Debian desktop runs it (PipeWire, WirePlumber, PipeWire's PulseAudio
# server) with a null sink as the default output, in a runtime folder of its own: the null sink
# plays in real time, so what is recorded from its monitor is what a player hears, when it is
# heard. Only the processes this script started are ended, by their ids.
#
#   soundserver.sh start DIR      a session bus and the three servers, then the null sink
#   soundserver.sh stop DIR       the three servers stopped (the bus stays), as a crash or an
#                                 update leaves a desktop for a moment
#   soundserver.sh end DIR        everything stopped
#
# A program reaches it with XDG_RUNTIME_DIR=DIR and an ALSA device "type pulse".
set -euo pipefail
what="$1"
dir="$(cd "$2" && pwd)"
export XDG_RUNTIME_DIR="$dir" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
export PIPEWIRE_RUNTIME_DIR="$dir"
# Their own configuration and state folders, not the machine user's.
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_STATE_HOME="$dir/home/.state"
mkdir -p "$HOME"
chmod 700 "$dir"

stopServers() {
    local p pid
    for p in pipewire-pulse wireplumber pipewire; do
        [ -f "$dir/$p.pid" ] || continue
        pid="$(cat "$dir/$p.pid")"
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$dir/$p.pid"
    done
}

case "$what" in
start)
    if [ ! -f "$dir/dbus.pid" ]; then
        dbus-daemon --session --fork --address="unix:path=$dir/bus" --print-pid >"$dir/dbus.pid"
    fi
    for p in pipewire wireplumber pipewire-pulse; do
        "$p" >>"$dir/$p.log" 2>&1 &
        echo $! >"$dir/$p.pid"
        # Each in order: the session manager needs the server, the pulse server both.
        [ "$p" = pipewire ] && for _ in $(seq 50); do [ -S "$dir/pipewire-0" ] && break; sleep 0.1; done
    done
    # No client before the PulseAudio side has made its folder: one would make it first, and
    # the server then refuses to start in a folder it did not make.
    for _ in $(seq 100); do [ -S "$dir/pulse/native" ] && break; sleep 0.1; done
    # It answers before it takes modules ("Not supported" for a moment).
    for _ in $(seq 100); do
        pactl load-module module-null-sink sink_name=nullsink rate=48000 channels=2 \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl set-default-sink nullsink || true # tried again below
    # Ready once the sink is the default.
    for _ in $(seq 100); do
        [ "$(pactl get-default-sink 2>/dev/null)" = nullsink ] && exit 0
        sleep 0.1
        pactl set-default-sink nullsink 2>/dev/null || true
    done
    echo "soundserver: the null sink never became the default; the servers said:" >&2
    tail -n 5 "$dir"/*.log >&2
    exit 1
    ;;
stop) stopServers ;;
end)
    stopServers
    if [ -f "$dir/dbus.pid" ]; then
        kill "$(cat "$dir/dbus.pid")" 2>/dev/null || true
        rm -f "$dir/dbus.pid"
    fi
    ;;
*) echo "soundserver.sh start|stop|end DIR" >&2; exit 2 ;;
esac
