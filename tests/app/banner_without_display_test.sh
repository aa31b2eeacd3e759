#!/usr/bin/env bash
# Without a display the application still runs its screens, and says once
# that web views need one: an article's banner fails at once with that
# reason instead of waiting for a page that never loads.
set -euo pipefail
app="$1"
adserver="$2"
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/adserver_env.sh"
start_adserver

# The first article twice, each waiting for its banner's outcome.
cat > "$work/tour.txt" <<'TOUR'
tap 160 86
until 30 Received ad successfully | Failed to receive ad with error
tap 30 42
wait 1
tap 160 86
until 30 Received ad successfully | Failed to receive ad with error
shot detail
TOUR
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$app" --tour "$work/shots" --touches "$work/tour.txt" > "$work/out.txt" 2>&1 ||
  status=$?
fail() { echo "$1"; cat "$work/out.txt"; exit 1; }
[ "$status" -eq 0 ] || fail "the tour ended with status $status"
test -s "$work/shots/01-detail.png" || fail "no screenshot of the article"
if grep -qF "tour: nothing logged" "$work/out.txt"; then fail "a banner neither loaded nor failed"; fi
[ "$(grep -cF "Failed to receive ad with error" "$work/out.txt")" -ge 2 ] || fail "a banner did not fail"
[ "$(grep -cF "Web views need a display, but no display is set (DISPLAY)" "$work/out.txt")" -eq 1 ] ||
  fail "the missing display was not told once"
echo "the banner fails at once without a display"
