#!/usr/bin/env bash
# Fresh Debian 12 to a running game: install what is missing, build, start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target brisklane
exec ./build/release/brisklane "$@"
