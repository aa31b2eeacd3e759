#!/usr/bin/env bash
# With a display, the application's first web process starts with one spare
# beside it (for the ad of an article opened meanwhile) and the SDK-core page
# (which builds the ad requests) loads in the first; the other spare
# processes start only once that page has loaded, so they do not compete with
# it for the cores. The ad server serves the page slowly to hold the moment
# between its request and its load open.
set -euo pipefail
app="$1"
adserver="$2"
[ -n "${DISPLAY:-}" ] || { echo "no display: the application starts no web engine"; exit 77; }
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"
server=""
application=""
trap '[ -n "$application" ] && kill "$application" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/adserver_env.sh"
start_adserver --page slow:4000

printf 'shot list\nwait 600\n' > "$work/tour.txt"
"$app" --tour "$work/shots" --touches "$work/tour.txt" > "$work/out.txt" 2>&1 &
application=$!
fail() { echo "$1"; cat "$work/out.txt"; echo "--- ad server log"; cat "$work/adserver.log"; exit 1; }
# The engine names its page processes so (the name cut to fifteen letters).
webProcesses() { pgrep -c -P "$application" -x WebKitWebProces || true; }

page="GET /mads/static/sdk/native/sdk-core-v40.html"
for _ in $(seq 1200); do
  grep -qF "$page" "$work/adserver.log" && break
  kill -0 "$application" 2>/dev/null || fail "the application ended"
  sleep 0.1
done
grep -qF "$page" "$work/adserver.log" || fail "the SDK-core page was not asked for"
# The page is on its way for four seconds after its request: its process
# and one spare meanwhile (started right after it).
for _ in $(seq 20); do
  [ "$(webProcesses)" -ge 2 ] && break
  sleep 0.1
done
[ "$(webProcesses)" -eq 2 ] || fail "$(webProcesses) web processes run while the SDK-core page loads"

# Once it has loaded, the spares follow.
for _ in $(seq 1200); do
  [ "$(webProcesses)" -ge 3 ] && break
  kill -0 "$application" 2>/dev/null || fail "the application ended"
  sleep 0.1
done
[ "$(webProcesses)" -ge 3 ] || fail "the spare web processes did not start after the SDK-core page loaded"
echo "the first web process loads the SDK-core page beside one spare; the other spares follow"
