#!/usr/bin/env bash
# A user without HOME and without an entry in the user database has no
# folder of their own for the application's data: the application refuses
# to start and says why, instead of keeping the data in a shared folder.
set -uo pipefail
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "wait 0.1" > "$work/touches.tour"

uid=54321
while getent passwd "$uid" > /dev/null; do uid=$((uid + 1)); done
if ! unshare --user --map-user="$uid" true 2> /dev/null; then
  echo "user namespaces are not available here: cannot be a user the database does not know"; exit 77
fi

env -u HOME -u QUORLIN_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work" \
  unshare --user --map-user="$uid" "$app" --tour "$work/shots" --touches "$work/touches.tour" > "$work/out.txt" 2>&1
status=$?
if [ "$status" -ne 1 ]; then
  echo "started without a home: status $status, not 1"; cat "$work/out.txt"; exit 1
fi
if ! grep -qF "HOME is not set and the user database has no entry for user $uid" "$work/out.txt"; then
  echo "no line saying why"; cat "$work/out.txt"; exit 1
fi
if [ -e "$work/shots" ]; then
  echo "the tour ran"; exit 1
fi
echo "without a home the application refuses to start"
