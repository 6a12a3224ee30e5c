#!/usr/bin/env bash
# Fresh Debian 12 to a passing test suite: install what is missing, check the
# format, then build and run every test under the dev preset (and clang-tidy
# over every source with its compile commands) and again under
# AddressSanitizer + UndefinedBehaviorSanitizer; the threaded parts under
# ThreadSanitizer; the libFuzzer build (clang), each fuzz target over its
# own corpus; then the web page, built and checked in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-style.sh
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
for preset in dev asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = dev ]; then
    echo "=== clang-tidy ==="
    bash scripts/check-style.sh build/dev
  fi
done

echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# A short stretch of fuzzing from each corpus (15 s a target: fourteen
# targets keep the stage within about four minutes). New inputs go to a
# scratch copy, never into the source tree.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for fuzzer in build/fuzz/tests/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  corpus="tests/fuzz/corpus/$name"
  [ -d "$corpus" ] || { echo "fuzz: $name has no corpus folder $corpus" >&2; exit 1; }
  mkdir -p "$scratch/$name"
  echo "--- $name"
  # The corpus is read in full before fuzzing starts (and replayed, damaged
  # copies too, by each preset's fuzz/NAME_fuzzer test): no pass of its own.
  "$fuzzer" -max_total_time=15 -timeout=30 -rss_limit_mb=4096 "$scratch/$name" "$corpus"
done

echo "=== web ==="
bash scripts/web.sh
ctest --preset web
