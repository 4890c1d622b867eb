#!/usr/bin/env bash
# Installs the Debian packages the game (and, with "test", its tests) needs; skips what is there.
# As root it installs them; as a user it installs them through sudo when sudo lets it; otherwise
# it prints the command to run as root and fails, so that nothing is built without them.
# Names are the unversioned ones that follow each release (Debian 12 and 13).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
pkgs=(cmake g++ make pkg-config liballegro4-dev libdumb1-dev libaldmb1-dev libx11-dev
  libxrandr-dev libxinerama-dev)
if [ "${1:-}" = test ]; then
  pkgs+=(util-linux) # setpriv: an end-to-end test runs the game as an unprivileged user
  pkgs+=(openbox) # a light window manager: end-to-end tests run the game under it on their display
  pkgs+=(i3-wm) # a tiling window manager: an end-to-end test shows the game in the tile it gives
  # Two more window managers whose own keys (Alt+F4, Alt+Tab) a test presses over the game; the
  # second keeps its settings behind a D-Bus session of its own.
  pkgs+=(icewm xfwm4 dbus-daemon)
  pkgs+=(x11-xkb-utils) # setxkbmap: a test plays under a Cyrillic keyboard layout
  pkgs+=(libfaketime) # an end-to-end test moves the game's clocks on by half an hour at once
  pkgs+=(googletest libgtest-dev libbenchmark-dev zlib1g-dev xvfb xdotool x11-xserver-utils x11-utils)
  pkgs+=(libxtst-dev) # the latency benchmark presses keys through XTest
  pkgs+=(xserver-xorg-video-dummy) # Xorg on no hardware: a screen whose size RandR changes
  # A desktop's sound server, private to a test or a benchmark: PipeWire with its session manager
  # and PulseAudio side, its tools (pactl, parec), ALSA's plugin to it, and a session bus.
  pkgs+=(pipewire wireplumber pipewire-pulse pulseaudio-utils libasound2-plugins dbus-daemon)
  # The sanitizer build: clang, its sanitizer runtimes, and llvm for the llvm-symbolizer of the
  # same version, without which every report is only a warning that it cannot be found.
  pkgs+=(clang libclang-rt-dev llvm)
  # The package check: CPack's shared-library dependencies need dpkg-dev and file; then Debian's
  # package, desktop-entry and software-centre checkers, and man for the manual page.
  pkgs+=(dpkg-dev file lintian desktop-file-utils appstream man-db)
fi
aptInstall deps.sh "${pkgs[@]}"
