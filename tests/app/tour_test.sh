#!/usr/bin/env bash
# Plays the built-in tour against the loopback ad server and a tour file, and
# checks the screenshots, the log and the server's record; a tour file that
# cannot be read is refused.
set -euo pipefail
app="$1"
adserver="$2"
work="$(mktemp -d)"
export QUORLIN_HOME="$work/home"

server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/adserver_env.sh"
start_adserver

# Runs the application with its output in a file; when it fails, shows
# that output and the ad server's log before the work folder goes.
run_app() {
  local out="$1"; shift
  local status=0
  "$app" "$@" > "$out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the application exited with status $status: $*"
    cat "$out"
    echo "--- ad server log"
    cat "$work/adserver.log"
    exit 1
  fi
}

run_app "$work/out.txt" --tour "$work/shots"
for shot in 01-list 02-picker 03-category 04-detail 05-detail-scrolled 06-back; do
  test -s "$work/shots/$shot.png" || { echo "missing $shot.png"; cat "$work/out.txt"; exit 1; }
done
# The list was scrolled down before the category was chosen: the article
# opened from where its first row is drawn is the category's first.
for line in "目录创建成功" "self.contentTypeId=-1" "testtest" "tid=7" "dic=" "title = 秦始皇统一中国;" \
            "Received ad successfully" "tour: done: 6 screenshots"; do
  grep -qF "$line" "$work/out.txt" || { echo "no line with $line"; cat "$work/out.txt"; exit 1; }
done
for path in /mads/gma /pagead/imp; do
  grep -qF " $path" "$work/adserver.log" || { echo "no request to $path"; cat "$work/adserver.log"; exit 1; }
done

printf 'wait 0.1\nshot first\npinch 160 42 80 160 0.2\ntap 295 42\nwait 0.6\nshot picker\n' > "$work/touches.txt"
run_app "$work/mine.txt" --tour "$work/mine" --touches "$work/touches.txt"
for shot in 01-first 02-picker; do
  test -s "$work/mine/$shot.png" || { echo "missing $shot.png"; cat "$work/mine.txt"; exit 1; }
done
grep -qF "tour: pinch about (160, 42) from 80 to 160 apart in 0.2 s" "$work/mine.txt" ||
  { echo "no pinch played"; cat "$work/mine.txt"; exit 1; }

for bad in 'jump 1 2' 'until 5' 'until 5 text | ' 'pinch 160 300 80' 'pinch 160 300 0 80'; do
  printf '%s\n' "$bad" > "$work/bad.txt"
  if "$app" --tour "$work/bad" --touches "$work/bad.txt" > "$work/bad-out.txt" 2>&1; then
    echo "an unreadable tour file was accepted: $bad"; exit 1
  fi
  grep -qF "line 1" "$work/bad-out.txt" || { echo "no line number for: $bad"; cat "$work/bad-out.txt"; exit 1; }
done
# The same program serves the content the list screen's network list and
# galleries read, at the address the environment names.
test -n "${QUORLIN_CONTENT_SERVER_HOST:-}" || { echo "no content server in the environment"; exit 1; }
last_page="$(curl -sf "http://$QUORLIN_CONTENT_SERVER_HOST/apps/img/mil/list.php?start=40&size=20&subtypeid=-1")"
[ "$(grep -o '"listid"' <<< "$last_page" | wc -l)" -eq 5 ] || { echo "last page: $last_page"; exit 1; }
grep -qF '"totalCount":45' <<< "$last_page" || { echo "last page: $last_page"; exit 1; }
picture="$(curl -sf "http://$QUORLIN_CONTENT_SERVER_HOST/apps/img/house/detail.php?listid=1001" |
           grep -o 'http://[^"]*\.png' | head -n 1)"
curl -sf "$picture" | head -c 8 | grep -q PNG || { echo "no picture at $picture"; exit 1; }
echo "tour ok"
