#!/usr/bin/env bash
# The first banner of a fresh application on a machine whose every core is
# busy: the application runs on two cores that six busy processes share, and
# its SDK-core page takes longer to load than an ad URL request may wait for
# its answer, as the start of the engine and the page's first load do on
# such a machine. The application competes at the busy processes' own
# priority, as a person's does beside other work: below it, it would get a
# few hundredths of a core, and on a machine busy beyond this test the
# page's own load limit would rightly run out before its engine started. The banner loads: a request waits its time
# limit only while the page can answer it, and the page's load has a limit
# of its own.
set -euo pipefail
app="$1"
adserver="$2"
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"
server=""
busy=()
trap 'for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/adserver_env.sh"
# Longer than the request's 15 s, well within the page load's 60 s.
start_adserver --page slow:16000

# The last two of the cores this test may use (one when it has only one).
cores="$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
         awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | tail -n 2 | paste -sd,)"
for _ in 1 2 3 4 5 6; do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  busy+=($!)
done

display=()
[ -z "${DISPLAY:-}" ] && display=(xvfb-run -a -s "-screen 0 1280x1024x24")
# The banner's own limits decide how this ends; the test's time limit,
# which grows with the machine's load, only ends a hang.
printf 'wait 0.5\ntap 160 86\nuntil 3600 Received ad successfully | Failed to receive ad with error\n' > "$work/tour.txt"
status=0
taskset -c "$cores" "${display[@]}" "$app" --tour "$work/shots" --touches "$work/tour.txt" \
  > "$work/out.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -qF "Received ad successfully" "$work/out.txt"; then
  echo "the first banner did not load on cores $cores (status $status)"
  cat "$work/out.txt"
  echo "--- ad server log"
  cat "$work/adserver.log"
  exit 1
fi
echo "first banner loaded on busy cores $cores"
