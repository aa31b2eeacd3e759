#!/usr/bin/env bash
# Generates the locales named as arguments (e.g. de_DE.UTF-8) that the
# machine does not have yet.
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for name in "$@"; do
  # `locale -a` lists "de_DE.UTF-8" as "de_DE.utf8".
  listed=$(echo "$name" | sed 's/\.UTF-8$/.utf8/')
  locale -a | grep -qx "$listed" || missing+=("$name")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Generating locales: ${missing[*]}"
  for name in "${missing[@]}"; do
    line="$name ${name#*.}"
    if grep -q "^# *$line\$" /etc/locale.gen; then
      $SUDO sed -i "s/^# *$line\$/$line/" /etc/locale.gen
    elif ! grep -qx "$line" /etc/locale.gen; then
      echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen
fi
