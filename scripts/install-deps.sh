#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run commands need.
# Skips apt-get when everything is already there, so repeated runs are quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-svg-dev
  libmspack-dev libxxhash-dev zlib1g-dev mscompress icoutils
  libtsk-dev libarchive-dev mtools xorriso zip 7zip
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core python3-fonttools
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-symbola
  xvfb xauth x11-utils imagemagick librsvg2-bin poppler-utils xdotool
  desktop-file-utils libxml2-utils
  appstream dpkg-dev file groff-base openbox python3-xdg lxmenu-data
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
