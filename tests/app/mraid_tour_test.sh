#!/usr/bin/env bash
# The application played as a person would, headless, with rich creatives
# from the loopback ad server: a tap on the MRAID banner expands it (the
# first article's and the next one's), a refreshing MRAID banner is ready
# at every refresh, and a creative that calls alert() shows an alert whose
# OK the tour taps, after which the tour goes on to its end.
set -euo pipefail
app="$1"
adserver="$2"
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/adserver_env.sh"
# Serves the creative from a fresh ad server, with the further options.
start_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  start_adserver --ad "creative:$1" "${@:2}"
}

run_tour() {
  local name="$1"
  if ! "$app" --tour "$work/$name" --touches "$work/$name.txt" > "$work/$name.out" 2>&1; then
    echo "the $name tour failed"; cat "$work/$name.out"; echo "--- ad server log"; cat "$work/adserver.log"; exit 1
  fi
  grep -qF "tour: done" "$work/$name.out" || { echo "the $name tour did not end"; cat "$work/$name.out"; exit 1; }
}

reported() { grep -qF "/creative/report?mraid=$1" "$work/adserver.log"; }

# The first article of the list, its banner at (0, 518, 320, 50).
open_article='wait 0.5
tap 160 86
until 60 Received ad successfully | Failed to receive ad with error
wait 1'

# The banner expands by a tap and closes by its own close control (its
# middle at 287, 33); back in the list, the second article's banner, from the
# same ad server and in a run whose engine has seen the first, does the same.
# Each tap waits until the creative says in the log that it is ready for it
# (ready, expanded, closed) and then until the screens stand still: a screen
# takes no touches while it comes up or goes, and a busy machine (the
# sanitized suite) takes its time over the animations.
open_article_until_ready='wait 0.5
tap 160 86
until 60 MRAID creative ready
settle 60'
start_server mraid-banner-expand
printf '%s\nshot banner\ntap 160 543\nuntil 60 MRAID creative expanded\nsettle 60\nshot expanded\ntap 287 33\nuntil 60 MRAID creative closed\nsettle 60\ntap 30 42\nsettle 60\n' \
  "$open_article_until_ready" > "$work/expand.txt"
printf '%s\ntap 160 543\nuntil 60 MRAID creative expanded\nsettle 60\nshot expanded-again\n' "${open_article_until_ready/tap 160 86/tap 160 130}" \
  >> "$work/expand.txt"
run_tour expand
[ "$(grep -cF "Received ad successfully" "$work/expand.out")" -ge 2 ] || { echo "no ad"; cat "$work/expand.out"; exit 1; }
expansions="$(grep -cF '/creative/report?mraid=stateChange%3Aexpanded' "$work/adserver.log" || true)"
[ "$expansions" -ge 2 ] || { echo "the taps expanded $expansions banners of two"; cat "$work/adserver.log"; exit 1; }
if cmp -s "$work/expand/01-banner.png" "$work/expand/02-expanded.png"; then
  echo "the screen did not change with the tap"; exit 1
fi

# A banner that refreshes every three seconds: its first ad and the two
# that follow each get the banner script through the client and say they
# are ready; none loads without it.
start_server mraid-banner-expand --refresh-rate 3
printf '%s\nuntil 60 MRAID creative ready\nuntil 60 MRAID creative ready\n' "$open_article_until_ready" \
  > "$work/refresh.txt"
run_tour refresh
readies="$(grep -cF '/creative/report?mraid=ready%3Adefault' "$work/adserver.log" || true)"
[ "$readies" -ge 3 ] || { echo "$readies of three refreshed banners were ready"; cat "$work/adserver.log"; exit 1; }
if grep -qF '/creative/report?mraid=no-mraid' "$work/adserver.log"; then
  echo "a refreshed banner loaded without its MRAID script"; cat "$work/adserver.log"; exit 1
fi

# The alerts ("default", then "ready") sit in the middle of the screen;
# their only button, OK, is their lowest 44 points.
start_server mraid-alerts
printf '%s\nshot alert\ntap 160 318\nwait 1\ntap 160 318\nwait 1\nshot answered\ntap 30 42\nwait 0.8\nshot back\n' \
  "$open_article" > "$work/alerts.txt"
run_tour alerts
for state in default ready; do
  reported "answered%3A$state" || { echo "the $state alert was not answered"; cat "$work/alerts.out"; exit 1; }
done
if cmp -s "$work/alerts/01-alert.png" "$work/alerts/02-answered.png"; then
  echo "the alert did not go with the tap"; exit 1
fi
echo "mraid tour ok"
