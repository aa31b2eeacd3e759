#!/usr/bin/env bash
# Builds the project and runs the application against the loopback ad
# server and content server (one program), which this script starts first
# and stops when the application ends.
#
# With no arguments and no display, the application plays its tour on a
# virtual display (the article list, the category picker, a category, an
# article with its banner, scrolling and back), logs to standard output and
# writes a screenshot of each screen to build/screenshots. With a display (DISPLAY set) it opens its
# window. Arguments are passed to the application, for instance:
#   scripts/run-app.sh --tour out/ --touches my-tour.txt
# QUORLIN_AD_SERVER_ARGS passes options to the ad server, for instance
#   QUORLIN_AD_SERVER_ARGS="--refresh-rate 30" scripts/run-app.sh
#   QUORLIN_AD_SERVER_ARGS="--ad status:404" scripts/run-app.sh
#   QUORLIN_AD_SERVER_ARGS="--content malformed" scripts/run-app.sh
# The tour leaves out the network list's refresh views and the picture
# gallery: nothing in the application opens them (the tests do).
# Its log of requests goes to build/adserver.log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
app=build/app/Quorlin

# The server writes the settings that point the application at it (and at
# the content server) into its state folder once it listens.
ad_state=build/adserver
rm -f "$ad_state/environment"
# shellcheck disable=SC2086
build/tools/adserver/quorlin-adserver --state-dir "$ad_state" ${QUORLIN_AD_SERVER_ARGS:-} > build/adserver.log 2>&1 &
ad_server=$!
trap 'kill "$ad_server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$ad_state/environment" ] && break
  kill -0 "$ad_server" 2>/dev/null || { cat build/adserver.log >&2; exit 1; }
  sleep 0.1
done
set -a
# shellcheck disable=SC1091
. "$ad_state/environment"
set +a

status=0
if [ $# -gt 0 ]; then
  "$app" "$@" || status=$?
elif [ -n "${DISPLAY:-}" ]; then
  "$app" || status=$?
else
  # The web views that show ads need an X server, so the tour runs on a
  # virtual one; its screens still come out as PNG files.
  xvfb-run -a "$app" --tour build/screenshots 2>&1 || status=$?
fi
exit "$status"
