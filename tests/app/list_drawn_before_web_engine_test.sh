#!/usr/bin/env bash
# The article list is drawn before the web engine is loaded: without a
# display the application never loads it; with one, it loads it once it has
# launched, after the first frame is drawn. The dynamic loader's record of
# the libraries it loads (LD_DEBUG=files) tells when the engine comes in;
# it writes to the same file as the tour's lines, in order.
set -euo pipefail
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORLIN_HOME="$work/home"
engine="libwebkit2gtk-4.1.so"

# The line number of the first line holding both texts, or nothing.
first_line_with() {
  awk -v one="$2" -v other="$3" 'index($0, one) && index($0, other) { print NR; exit }' "$1"
}

printf 'shot list\n' > "$work/list.tour"
env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files "$app" --tour "$work/headless" --touches "$work/list.tour" \
  > "$work/headless.txt" 2>&1
if [ -z "$(first_line_with "$work/headless.txt" "tour: screenshot" "01-list.png")" ]; then
  echo "no list drawn without a display"; cat "$work/headless.txt"; exit 1
fi
if [ -n "$(first_line_with "$work/headless.txt" "file=" "$engine")" ]; then
  echo "the web engine was loaded without a display:"
  sed -n "$(first_line_with "$work/headless.txt" "file=" "$engine")p" "$work/headless.txt"; exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
  # The main loop, once idle after the screenshot, starts the engine.
  printf 'shot list\nwait 1\n' > "$work/display.tour"
  LD_DEBUG=files "$app" --tour "$work/display" --touches "$work/display.tour" > "$work/display.txt" 2>&1
  shot="$(first_line_with "$work/display.txt" "tour: screenshot" "01-list.png")"
  loaded="$(first_line_with "$work/display.txt" "file=" "$engine")"
  [ -n "$shot" ] || { echo "no list drawn with a display"; cat "$work/display.txt"; exit 1; }
  [ -n "$loaded" ] || { echo "the web engine was not started after launch"; exit 1; }
  [ "$loaded" -gt "$shot" ] || { echo "the web engine was loaded before the list was drawn"; exit 1; }
fi
echo "list drawn before the web engine"
