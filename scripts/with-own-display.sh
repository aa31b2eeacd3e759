#!/usr/bin/env bash
# Runs a test program on an X server of its own. Test programs run side by
# side, and a desktop's clipboard, focus and pointer belong to one X server:
# a test that copies, or a second program that takes the clipboard, would
# otherwise change what a test in another program reads.
# A program run without a display (the thread-sanitized run, whose
# programs never start the web engine) stays without one; without Xvfb it
# runs on the display it was given.
if [ -z "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null; then
  exec "$@"
fi
# The server picks a free display itself and writes its number, so
# programs started at the same moment never race for one.
coproc xserver { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
server=$xserver_PID
if ! read -r -t 30 -u "${xserver[0]}" display; then
  echo "with-own-display: Xvfb did not start" >&2
  exit 1
fi
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
DISPLAY=":$display" "$@"
