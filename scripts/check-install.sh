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
for game in "$scratch/deb/usr/games/brisklane" "$scratch/destdir/opt/brisklane/games/brisklane"; do
  echo "=== $game"
  (
    cd "$scratch/elsewhere"
    "$game" --version
    "$game" sim "$scratch/drive.sim" >"$scratch/sim.out" 2>&1 || { cat "$scratch/sim.out"; exit 1; }
    echo "scenario: passed"
  )
done
echo "check-install: the package installs and the installed game runs"
