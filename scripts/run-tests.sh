#!/usr/bin/env bash
# Builds everything and runs every check, each in its own build folder:
#   1. the whole suite on the plain build (build/), as the run command builds it;
#   2. the whole suite under the address and undefined-behaviour sanitizers,
#      with leak detection (build-asan/);
#   3. the thread-safe libraries' tests under the thread sanitizer (build-tsan/);
#   4. every fuzz target for a few seconds over its corpus (build-fuzz/).
# Every check runs even when an earlier one fails; the run fails if any did.
# Web views need a display, so the suites run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

failed=()
run_check() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name"
  if "$@"; then
    echo "=== $name: passed in $((SECONDS - start)) s"
  else
    echo "=== $name: FAILED after $((SECONDS - start)) s"
    failed+=("$name")
  fi
}

plain_suite() {
  (cd build && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
}

run_check "test suite" plain_suite
run_check "sanitized test suite" bash scripts/run-sanitized-tests.sh
run_check "thread-sanitized tests" bash scripts/run-thread-sanitized-tests.sh
run_check "fuzzers" bash scripts/run-fuzzers.sh

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all checks passed"
