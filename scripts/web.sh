#!/usr/bin/env bash
# The game as a web page.
#     bash scripts/web.sh                 builds it into build/web/ (installs what is missing)
#     bash scripts/web.sh serve [PORT]    serves build/web/ on 127.0.0.1 (default port 8080)
# The libraries the page links are built from Debian's source packages by
# scripts/web-deps.sh, into a cache outside the work tree.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-build}" in
  serve)
    exec /usr/bin/python3 scripts/web-serve.py build/web "${2:-8080}"
    ;;
  build) ;;
  *)
    echo "usage: bash scripts/web.sh [serve [PORT]]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh
jobs=$(nproc)
[ "$jobs" -gt 3 ] && jobs=3
export BRISKLANE_JOBS=$jobs
BRISKLANE_WEB_DEPS=$(bash scripts/web-deps.sh)
export BRISKLANE_WEB_DEPS
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "web: the page is in build/web/; 'bash scripts/web.sh serve' serves it on http://127.0.0.1:8080/"
