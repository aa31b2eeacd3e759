#!/usr/bin/env bash
# A tour file that cannot be read (a folder, a missing file) ends the
# application with a line that names it and says why, and status 1.
set -uo pipefail
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORLIN_HOME="$work/home"
mkdir "$work/a-folder"

for touches in "$work/a-folder:Is a directory" "$work/missing.tour:No such file or directory"; do
  file="${touches%%:*}"
  reason="${touches#*:}"
  env -u DISPLAY -u WAYLAND_DISPLAY "$app" --tour "$work/shots" --touches "$file" > "$work/out.txt" 2>&1
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "--touches $file: exited with status $status, not 1"; cat "$work/out.txt"; exit 1
  fi
  if ! grep -qF "cannot read the tour file $file: $reason" "$work/out.txt"; then
    echo "--touches $file: no line saying why"; cat "$work/out.txt"; exit 1
  fi
done
echo "unreadable tour files are refused with their reason"
