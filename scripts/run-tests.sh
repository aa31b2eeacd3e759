#!/usr/bin/env bash
# Builds everything and runs every check, each in its own build folder:
#   1. the whole suite on the plain build (build/), as the run command builds it,
#      the programs without web views once more under a Turkish locale;
#   2. the whole suite under the address and undefined-behaviour sanitizers,
#      with leak detection (build-asan/);
#   3. the thread-safe libraries' tests under the thread sanitizer (build-tsan/);
#   4. every fuzz target for a few seconds over its corpus (build-fuzz/).
# Every check runs even when an earlier one fails; the run fails if any did.
# Web views need a display, so the suites run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The fuzz tree's compiler is installed now, in the foreground: a background
# build may be stopped at any moment, and never while it installs packages.
INSTALL_ONLY=1 bash scripts/run-fuzzers.sh

failed=()
# The processor time this script's finished children took so far, user and
# system together, in whole seconds (/proc's cutime and cstime).
children_cpu_seconds() {
  local ticks
  ticks=$(getconf CLK_TCK)
  sed 's/^.*) //' "/proc/$$/stat" | awk -v ticks="$ticks" '{ printf "%d", ($14 + $15) / ticks }'
}
run_check() {
  local name=$1
  shift
  local start=$SECONDS cpu_start
  cpu_start=$(children_cpu_seconds)
  echo "=== $name"
  if "$@"; then
    echo "=== $name: passed in $((SECONDS - start)) s ($(( $(children_cpu_seconds) - cpu_start )) processor s)"
  else
    echo "=== $name: FAILED after $((SECONDS - start)) s ($(( $(children_cpu_seconds) - cpu_start )) processor s)"
    failed+=("$name")
  fi
}

# The other trees are built in the background while a suite runs, at the
# lowest priority: the web view tests leave cores idle while their engines
# load, and a compiler at that priority takes only the idle ones. The
# sanitized tree comes first, as its suite follows the plain one; the
# thread-sanitized and fuzz trees are built while the sanitized suite runs,
# and what is left of the fuzz tree while the thread-sanitized tests run.
# On a busy machine no core is idle and those compilers hardly run, so the
# background is never waited for: it is stopped when its tree is needed,
# and the check that needs it builds what it left at the usual priority,
# reporting any error itself.
later_builds=""
build_in_background() {
  local low=(nice -n 19)
  command -v ionice >/dev/null && low+=(ionice -c 3)
  # Half the compilers: the suite's own programs need the memory.
  local jobs=$(( ($(nproc) + 1) / 2 )) script
  # With job control on, the background builds run in a process group of
  # their own, so that stopping them stops every compiler they started.
  set -m
  (for script in "$@"; do
     BUILD_ONLY=1 BUILD_JOBS=$jobs "${low[@]}" bash "scripts/$script" || exit
   done) >/dev/null 2>&1 &
  later_builds=$!
  set +m
}
stop_later_builds() {
  [ -n "$later_builds" ] || return 0
  kill -TERM -- "-$later_builds" 2>/dev/null || true
  wait "$later_builds" 2>/dev/null || true
  later_builds=""
}
trap stop_later_builds EXIT

plain_suite() {
  (cd build && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$(bash ../scripts/test-processes.sh)" --timeout 300)
}

build_in_background run-sanitized-tests.sh
run_check "test suite" plain_suite
stop_later_builds
run_check "sanitized build" env BUILD_ONLY=1 bash scripts/run-sanitized-tests.sh
build_in_background run-thread-sanitized-tests.sh run-fuzzers.sh
run_check "sanitized test suite" bash scripts/run-sanitized-tests.sh
stop_later_builds
build_in_background run-fuzzers.sh
run_check "thread-sanitized tests" bash scripts/run-thread-sanitized-tests.sh
stop_later_builds
run_check "fuzzers" bash scripts/run-fuzzers.sh

echo "all checks together: $SECONDS s, $(children_cpu_seconds) processor s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all checks passed"
