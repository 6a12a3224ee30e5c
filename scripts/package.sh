#!/usr/bin/env bash
# Builds the Debian package of the game: build/package/brisklane_VERSION_ARCH.deb
# (an optimised build of the game alone, stripped, its Depends found from the
# libraries it links). Install it with: sudo apt-get install ./build/package/brisklane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
rm -f build/package/brisklane_*.deb
(cd build/package && cpack -G DEB)
