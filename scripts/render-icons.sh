#!/usr/bin/env bash
# Renders the icon's PNG sizes from dist/icons/brisklane.svg. The PNGs are
# committed, so neither the build nor CI needs the renderer; rerun this after
# changing the drawing (it needs rsvg-convert: apt-get install librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../dist/icons"
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
fi
for size in 48 128 256; do
  rsvg-convert --width "$size" --height "$size" brisklane.svg --output "brisklane-$size.png"
  echo "render-icons: brisklane-$size.png"
done
