#!/usr/bin/env bash
# Builds the project and runs the application.
#
# With no arguments and no display, the application plays its tour (the
# article list, the category picker, a category, an article, scrolling and
# back), logs to standard output and writes a screenshot of each screen to
# build/screenshots. With a display (DISPLAY set) it opens its window.
# Arguments are passed to the application, for instance:
#   scripts/run-app.sh --tour out/ --touches my-tour.txt
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
app=build/app/Quorlin
if [ $# -gt 0 ]; then
  exec "$app" "$@"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$app"
fi
exec "$app" --tour build/screenshots 2>&1
