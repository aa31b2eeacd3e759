#!/usr/bin/env bash
# The run command, given a tour of its own and no display, gives the
# application a virtual display: the article's banner loads.
set -euo pipefail
start_app="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORLIN_HOME="$work/home"
cat > "$work/tour.txt" <<'TOUR'
tap 160 86
until 60 Received ad successfully | Failed to receive ad with error
shot detail
TOUR
status=0
QUORLIN_BUILD_DIR="$build" env -u DISPLAY -u WAYLAND_DISPLAY \
  bash "$start_app" --tour "$work/shots" --touches "$work/tour.txt" > "$work/out.txt" 2>&1 || status=$?
fail() { echo "$1"; cat "$work/out.txt"; echo "--- ad server"; cat "$build/adserver.log"; exit 1; }
[ "$status" -eq 0 ] || fail "the run command ended with status $status"
grep -qF "Received ad successfully" "$work/out.txt" || fail "the banner did not load"
test -s "$work/shots/01-detail.png" || fail "no screenshot of the article"
echo "the run command gave the application a display"
