#!/usr/bin/env bash
# A tour whose application fails must show what the application printed, so
# that a red run says why. A stand-in application prints a marker and fails.
set -uo pipefail
tour="$1"
adserver="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\necho "marker: the stand-in application ran"\nexit 3\n' > "$work/app"
chmod +x "$work/app"

if bash "$tour" "$work/app" "$adserver" > "$work/out.txt" 2>&1; then
  echo "a failing application passed the tour"; exit 1
fi
for line in "marker: the stand-in application ran" "exited with status 3"; do
  grep -qF "$line" "$work/out.txt" || { echo "the tour's output lacks: $line"; cat "$work/out.txt"; exit 1; }
done
echo "failing tour shows its output"
