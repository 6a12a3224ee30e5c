#!/usr/bin/env bash
# Fresh Debian 12 to a passing test suite: install what is missing, then build
# and run every test under the dev preset and again under AddressSanitizer +
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-style.sh
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
for preset in dev asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
