#!/usr/bin/env bash
# Runs the built application against the loopback ad server and content
# server (one program), which this script starts first and stops when the
# application ends; scripts/run-app.sh installs and builds first, then runs
# this. The programs are taken from the build folder ($QUORLIN_BUILD_DIR,
# build/ unless set), where the server's state and its log of requests
# (adserver.log) go too.
#
# The application's web views (the article's banner among them) need an X
# server: without a display (DISPLAY unset) the application runs on a
# virtual one, whatever its arguments. With no arguments and no display it
# plays its tour (the article list, the category picker, a category, an
# article with its banner, scrolling and back), logs to standard output and
# writes a screenshot of each screen to <build folder>/screenshots; with a
# display it opens its window. Arguments are passed to the application, for
# instance:
#   scripts/run-app.sh --tour out/ --touches my-tour.txt
# QUORLIN_AD_SERVER_ARGS passes options to the ad server, for instance
#   QUORLIN_AD_SERVER_ARGS="--refresh-rate 30" scripts/run-app.sh
#   QUORLIN_AD_SERVER_ARGS="--ad status:404" scripts/run-app.sh
#   QUORLIN_AD_SERVER_ARGS="--content malformed" scripts/run-app.sh
# The tour leaves out the network list's refresh views and the picture
# gallery: nothing in the application opens them (the tests do).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QUORLIN_BUILD_DIR:-build}"
app="$build/app/Quorlin"

# The server writes the settings that point the application at it (and at
# the content server) into its state folder once it listens.
ad_state="$build/adserver"
rm -f "$ad_state/environment"
# shellcheck disable=SC2086
"$build/tools/adserver/quorlin-adserver" --state-dir "$ad_state" ${QUORLIN_AD_SERVER_ARGS:-} > "$build/adserver.log" 2>&1 &
ad_server=$!
trap 'kill "$ad_server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$ad_state/environment" ] && break
  kill -0 "$ad_server" 2>/dev/null || { cat "$build/adserver.log" >&2; exit 1; }
  sleep 0.1
done
set -a
# shellcheck disable=SC1091
. "$ad_state/environment"
set +a

arguments=("$@")
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
  arguments=(--tour "$build/screenshots")
fi
status=0
if [ -n "${DISPLAY:-}" ]; then
  "$app" "${arguments[@]}" || status=$?
else
  # The screens still come out as PNG files from a tour.
  xvfb-run -a "$app" "${arguments[@]}" 2>&1 || status=$?
fi
exit "$status"
