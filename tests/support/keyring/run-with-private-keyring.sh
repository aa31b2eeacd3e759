#!/bin/sh
# Runs a program on a session bus and a secret store of its own, whose
# login keyring (made with a throwaway password) lives in a throwaway folder:
# nothing the program saves reaches the user's own keyring, and nothing of
# the user's is read.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/private-keyring.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
chmod 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run" \
  dbus-run-session -- sh -c 'printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "$@"' \
  private-keyring "$@"
