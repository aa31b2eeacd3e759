#!/usr/bin/env bash
# The window manager's close request on the application's window, while an
# article's banner refreshes every 10 s, ends the application as the
# system's termination does: it exits 0 within seconds, its web processes
# end with it, the termination's observers have written what they keep, and
# no request reaches the ad server after the close. The article is opened
# with a real click; the close is a real WM_DELETE_WINDOW message.
set -euo pipefail
app="$1"
adserver="$2"
xinput="$3"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"
server=""
app_pid=""
trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/adserver_env.sh"
# The close comes within seconds of a refresh's ad: the next refresh is
# well after it, however slowly this script runs, so that each request the
# server saw after the close is one the application sent after it.
start_adserver --refresh-rate 10

fail() {
  echo "$1"
  echo "--- application"; cat "$work/out.txt"
  echo "--- ad server"; cat "$work/adserver.log"
  exit 1
}
# Waits up to the seconds for the command to succeed.
wait_for() {
  local limit=$(( SECONDS + $1 )); shift
  until "$@"; do
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
logged() { grep -qF "$1" "$work/out.txt"; }
received_twice() { [ "$(grep -cF "Received ad successfully" "$work/out.txt")" -ge 2 ]; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The processes the application started, and theirs in turn.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}
none_alive() { local pid; for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 1; done; return 0; }

"$app" > "$work/out.txt" 2>&1 &
app_pid=$!
window=""
find_window() { window="$("$xinput" window "$app_pid")"; }
wait_for 60 find_window || fail "no window shown"
"$xinput" click "$window" 160 86
# Shown and refreshed: the banner's refresh is under way at the close.
wait_for 90 received_twice || fail "the article's banner did not load and refresh"
web_processes=($(descendants "$app_pid"))
[ "${#web_processes[@]}" -gt 0 ] || fail "no web process started"
requests_before="$(grep -cE '^https? ' "$work/adserver.log")"
statistics_kept() { cat "$QUORLIN_HOME"/Library/Preferences/*.plist 2>/dev/null | grep -qF "orvane_stats_"; }
if statistics_kept; then fail "the ads client's statistics were written before the end"; fi

"$xinput" close "$window"
wait_for 15 ended || fail "the application still runs 15 s after its window was closed"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the application exited with status $status"
wait_for 15 none_alive "${web_processes[@]}" ||
  fail "web processes outlived the application: $(ps -o pid=,comm= -p "${web_processes[*]// /,}" || true)"
if grep -qF "GTK_IS_WIDGET" "$work/out.txt"; then fail "GTK complained of a window gone"; fi
requests_after="$(grep -cE '^https? ' "$work/adserver.log")"
[ "$requests_after" -eq "$requests_before" ] ||
  fail "requests after the close: $(grep -E '^https? ' "$work/adserver.log" | tail -n +"$((requests_before + 1))")"
statistics_kept || fail "the ads client's statistics were not written at the end"
echo "closing the window ended the application"
