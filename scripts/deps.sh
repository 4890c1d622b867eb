#!/usr/bin/env bash
# Installs the Debian packages the game (and, with "test", its tests) needs; skips what is there.
set -euo pipefail
pkgs=(cmake g++ make pkg-config liballegro4-dev libdumb1-dev libaldmb1-dev)
if [ "${1:-}" = test ]; then
  pkgs+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-xserver-utils libx11-dev x11-utils zlib1g-dev)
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
