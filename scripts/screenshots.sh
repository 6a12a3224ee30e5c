#!/usr/bin/env bash
# Renders the pictures the software-centre metadata shows: each scenario
# docs/screenshots/NAME.sim becomes docs/screenshots/NAME.png at 1280x720,
# through the game's own screenshot mode at its high quality. Rerun it whenever the picture
# changes. Usage: scripts/screenshots.sh [PATH-TO-BRISKLANE]
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-}
if [ -z "$game" ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target brisklane
  game=./build/release/brisklane
fi
run=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
for script in docs/screenshots/*.sim; do
  png=${script%.sim}.png
  "${run[@]}" "$game" --screenshot "$png" --script "$script" --windowed 1280x720 --quality high
done
