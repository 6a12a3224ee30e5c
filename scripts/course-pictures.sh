#!/usr/bin/env bash
# The pictures of docs/courses.md: one small course per piece, played in the
# game's screenshot mode and seen from above and behind the car once the
# countdown is over. Run from anywhere; needs a built game (BRISKLANE, by
# default build/release/brisklane, else build/dev/brisklane) and xvfb-run.
#   bash scripts/course-pictures.sh [OUTPUT_DIR]     (default docs/courses)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/courses}"
game="${BRISKLANE:-}"
if [[ -z "$game" ]]; then
  for g in "$root/build/release/brisklane" "$root/build/dev/brisklane"; do
    [[ -x "$g" ]] && game="$g" && break
  done
fi
[[ -x "${game:-}" ]] || { echo "course-pictures: build the game first (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "course-pictures: needs xvfb-run (apt-get install xvfb)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# NAME MODE WIDTH PIECES (one per line): the piece shown, with road around it.
picture() {
  local name="$1" mode="$2" width="$3" pieces="$4"
  printf 'brisklane-course 1\nname "%s"\nmode %s\nwidth %s\n%s\n' "$name" "$mode" "$width" "$pieces" >"$work/$name.course"
  cat >"$work/$name.sim" <<SIM
course $name.course
pref CarID 0
# A higher camera than in play, to see the piece ahead whole, and no
# driving buttons in the way.
override SmoothFollow.height 5.5
override SmoothFollow.distance 12
override StarterScript.Controlls none
start GamePlay
seconds 6.8
SIM
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --screenshot "$out/$name.png" --script "$work/$name.sim" \
    --windowed 640x360 >/dev/null
  echo "$out/$name.png"
}

picture straight gt 12 $'straight 60'
picture slope mr 9 $'straight 6\nslope 30 6\nstraight 30'
picture turn gt 12 $'straight 6\nturn 90 25\nstraight 30'
picture gap mr 9 $'straight 6\nslope 10 2\ngap 10 -3\nstraight 30'
picture checkpoint gt 12 $'straight 9\ncheckpoint\nstraight 30'
picture block gt 12 $'straight 9\nblock -0.5\nstraight 30'
picture saw gt 12 $'straight 9\nsaw 0.4\nstraight 30'
picture lift gt 12 $'straight 9\nlift 0 100\nstraight 30'
picture sweeper gt 12 $'straight 9\nsweeper 60 1\nstraight 30'
picture windmill gt 12 $'straight 9\nwindmill 60 -1\nstraight 30'
picture pool gt 12 $'straight 6\npool 0.6 20\nstraight 30'
