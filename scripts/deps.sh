#!/usr/bin/env bash
# Installs the Debian packages the game (and, with "test", its tests) needs; skips what is there.
set -euo pipefail
pkgs=(cmake g++ make pkg-config liballegro4-dev libdumb1-dev libaldmb1-dev libx11-dev)
if [ "${1:-}" = test ]; then
  pkgs+=(util-linux) # setpriv: an end-to-end test runs the game as an unprivileged user
  pkgs+=(openbox) # a light window manager: end-to-end tests run the game under it on their display
  pkgs+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-xserver-utils x11-utils zlib1g-dev)
  # The package check: CPack's shared-library dependencies need dpkg-dev and file; then Debian's
  # package, desktop-entry and software-centre checkers, and man for the manual page.
  pkgs+=(dpkg-dev file lintian desktop-file-utils appstream man-db)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
