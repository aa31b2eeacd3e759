#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those
# missing) and configures and builds the project into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libsqlite3-dev zlib1g-dev libssl-dev nettle-dev libpsl-dev
  libsecret-1-dev libjavascriptcoregtk-4.1-dev gnome-keyring dbus-daemon glib-networking
  nlohmann-json3-dev rapidjson-dev
  xvfb xauth libx11-dev libxtst-dev fonts-wqy-microhei curl openssl python3 locales
  xdg-utils
)
bash scripts/install-packages.sh "${packages[@]}"

# People run the program in a German or Turkish desktop (decimal comma,
# dotted and dotless i); the tests run under those locales too.
bash scripts/generate-locales.sh de_DE.UTF-8 tr_TR.UTF-8

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build build --parallel "$(nproc)"
