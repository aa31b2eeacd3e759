#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the application
# against the loopback ad server and content server: see
# scripts/start-app.sh, which it runs with the same arguments. Without a
# display the application runs on a virtual one, with or without
# arguments, for instance:
#   scripts/run-app.sh --tour out/ --touches my-tour.txt
#   QUORLIN_AD_SERVER_ARGS="--refresh-rate 30" scripts/run-app.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec bash scripts/start-app.sh "$@"
