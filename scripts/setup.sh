#!/usr/bin/env bash
# Installs the Debian packages Brisklane builds and runs with, and only those
# that are missing: on a machine that has them all, it changes nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libbullet-dev
  libsdl2-dev libgl-dev libgl1-mesa-dev libgl1-mesa-dri libimgui-dev
  libx11-dev xvfb xauth clang libclang-rt-14-dev clang-format clang-tidy
  # The font the game draws its UI with, and the opener its links go to.
  fonts-dejavu-core xdg-utils
  # What the package build and its install check use.
  dpkg-dev file desktop-file-utils appstream
  # The web page (scripts/web.sh) and its tests in a real browser.
  emscripten node-acorn chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
