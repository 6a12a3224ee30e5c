#!/usr/bin/env bash
# The game as a player gets it: builds the Debian package, unpacks it into a
# scratch root, validates its desktop entry and metadata, and runs the
# installed game from a folder outside the source tree. The same build is also
# installed under another prefix through DESTDIR, and that copy runs too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh
debs=(build/package/brisklane_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "${debs[0]}" "$scratch/deb"
DESTDIR="$scratch/destdir" cmake --install build/package --prefix /opt/brisklane >/dev/null

share="$scratch/deb/usr/share"
desktop-file-validate "$share"/applications/*.desktop
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml

cat >"$scratch/drive.sim" <<'SIM'
# The first GT level: the countdown, then the autopilot drives a little.
pref GTMODE 1
pref CurrentGTLevel 0
start GamePlay
await get GameManager.Starttime == true
drive 2
expect scene == GamePlay
SIM
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
# The installed game finds its data from where it lies, whatever the folder it
# runs in; nothing here may point it elsewhere.
unset BRISKLANE_DATA_DIR
for root in "$scratch/deb/usr" "$scratch/destdir/opt/brisklane"; do
  game="$root/games/brisklane"
  echo "=== $game"
  "$game" --version
  "$game" sim "$scratch/drive.sim" >"$scratch/sim.out" 2>&1 || { cat "$scratch/sim.out"; exit 1; }
  echo "scenario: passed"
done

# Every course the package ships can be finished.
data="$scratch/deb/usr/share/games/brisklane"
"$scratch/deb/usr/games/brisklane" course check "$data"/courses/*.course >"$scratch/courses.out"
echo "course check: $(grep -c ': finished in' "$scratch/courses.out") shipped courses finished"

# The installed data and not the source tree's: with a course taken out of the
# second copy, that copy refuses to start and names its own missing file.
gone="$scratch/destdir/opt/brisklane/share/games/brisklane/courses/gt-01.course"
rm "$gone"
if "$scratch/destdir/opt/brisklane/games/brisklane" sim "$scratch/drive.sim" >"$scratch/sim.out" 2>&1; then
  echo "check-install: the game started without its installed courses" >&2
  exit 1
fi
grep -qF "$gone" "$scratch/sim.out" || { cat "$scratch/sim.out"; exit 1; }
echo "missing data: refused, naming $gone"
echo "check-install: the package installs and the installed game runs"
