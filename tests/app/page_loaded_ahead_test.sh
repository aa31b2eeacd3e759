#!/usr/bin/env bash
# With a display, the application loads the SDK-core page (which builds the
# ad requests) once it has launched and drawn its list, before any article
# is opened: the first banner then waits for its own ad's page only. No ad
# is asked for meanwhile.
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
start_adserver

# The list, then only time passes: no touch opens an article.
printf 'shot list\nwait 600\n' > "$work/tour.txt"
"$app" --tour "$work/shots" --touches "$work/tour.txt" > "$work/out.txt" 2>&1 &
application=$!
page="GET /mads/static/sdk/native/sdk-core-v40.html"
for _ in $(seq 1200); do
  grep -qF "$page" "$work/adserver.log" && break
  kill -0 "$application" 2>/dev/null || break
  sleep 0.1
done
fail() { echo "$1"; cat "$work/out.txt"; echo "--- ad server log"; cat "$work/adserver.log"; exit 1; }
grep -qF "$page" "$work/adserver.log" || fail "the SDK-core page was not asked for before an article was opened"
test -s "$work/shots/01-list.png" || fail "no list drawn"
if grep -qF "GET /mads/gma" "$work/adserver.log"; then fail "an ad was asked for with no article open"; fi
echo "the SDK-core page is loaded ahead of the first banner"
