#!/usr/bin/env bash
# Builds the project and runs the application's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -x build/app/Quorlin ]; then
  exec build/app/Quorlin "$@"
fi
echo "Built libraries:"
find build -name 'lib*.a' -printf '  %P\n' | sort
echo "The application itself is not built yet."
