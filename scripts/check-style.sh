#!/usr/bin/env bash
# The tree's style, checked: every C++ file formatted as .clang-format says,
# and (with a build folder's compile_commands.json) clean under .clang-tidy.
#   scripts/check-style.sh                  formatting only
#   scripts/check-style.sh build/dev        formatting, then clang-tidy on every source
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${files[@]}"
echo "style: ${#files[@]} files formatted"
# Includes go by their paths from the tree's root: a relative one ("../x.h")
# is looked for beside the including file first, where the layers' include
# folders cannot stop it (the build refuses them in the layers too). The
# layer probes reach up on purpose.
if relative=$(git grep -nE '^\s*#\s*include\s*["<]([^">]*/)?\.\.[/">]' -- '*.cpp' '*.h' '*.inc' ':!tests/layering/'); then
    echo "style: relative includes; include by the path from the tree's root instead:" >&2
    echo "$relative" >&2
    exit 1
fi
echo "style: no relative includes"
[ $# -ge 1 ] || exit 0
build=$1
jobs=$(nproc)
# The layer probes include what they may not, on purpose. The browser's own
# sources (NAME_web.cpp, app/web/) build with emscripten only, outside these
# compile commands.
mapfile -t sources < <(git ls-files '*.cpp' | grep -v -e '^tests/layering/' -e '_web[.]cpp$' -e '^app/web/')
# GCC's own flags in the compile commands are unknown to clang; clang's
# -Wconversion also takes in sign conversions, which the build leaves out.
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -n 8 clang-tidy -p "$build" --quiet \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-sign-conversion
echo "style: ${#sources[@]} sources clean under clang-tidy"
