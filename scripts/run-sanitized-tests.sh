#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into
# build-asan/ and runs every test there, with leak detection. A report in the
# project's code fails the test that raised it; the reports that come from
# third-party libraries are silenced by the files in sanitizers/, each entry
# with its reason.
#
#   BUILD_JOBS   compilers run at once (default: the number of cores)
#   BUILD_ONLY   when set, builds and runs nothing
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DQUORLIN_SANITIZERS=address;undefined" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$build" --parallel "${BUILD_JOBS:-$(nproc)}"
[ -n "${BUILD_ONLY:-}" ] && exit 0

# The sanitizers' options; the test programs (and what they start) inherit them.
# Allocation stacks are unwound by frame pointers, which costs a tenth of
# the full unwinding. The third-party libraries keep no frame pointers, so
# a stack ends at the first of their frames: a suppression matches that
# frame's library. A library that allocates through GLib shows only GLib's
# frame; a program that needs such a suppression unwinds fully (its CTest
# environment says so). The desktop's accessibility bridge, which allocates
# that way and which no test uses, is not loaded.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/sanitizers/leak.supp:print_suppressions=0:fast_unwind_on_malloc=1"
export NO_AT_BRIDGE=1
export UBSAN_OPTIONS="suppressions=$root/sanitizers/undefined.supp:print_stacktrace=1:halt_on_error=1"

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --parallel "$(bash "$root/scripts/test-processes.sh")" --timeout 900
