#!/usr/bin/env bash
# Builds the tests of the foundation and network libraries, of the JSON
# documents read from several threads, of the pool of
# bitmap memory and picture decoding, of the HTTP client, of the ads' statistics
# tables and of the image cache and decoder with
# the thread sanitizer (gcc) into build-tsan/ and runs them: the run loops,
# threads, dispatch and operation queues, streams, connections, the HTTP
# client's network thread, the tables written on their serial queues and
# bitmaps made and destroyed on many threads. A sanitizer report stops its
# test at once and fails the run. None of these tests shows a window, so no
# display is needed. Stands on the packages that scripts/setup.sh installs.
#
#   TSAN_JOBS    tests run at once (default: the number of cores)
#   BUILD_JOBS   compilers run at once (default: the number of cores)
#   BUILD_ONLY   when set, builds and runs nothing
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build-tsan
# Each program with the test folder that registers it and the tests run
# from it (a gtest filter; blank: all). Of the ads' foundation only the tests
# of the statistics tables run, of the graphics those of the bitmap pool and
# of decoding, and of the web images those of the cache and the decoder: the
# parts of them that work across threads. The HTTP client's login dialog
# tests are left out: they draw a window's text, which the thread sanitizer
# cannot follow into fontconfig, and the dialog lives on the main thread only.
programs=(platform_foundation_tests platform_net_tests platform_graphics_tests http_tests adsfoundation_tests
          webimage_tests json_tests)
folders=(tests/platform/foundation tests/platform/net tests/platform/graphics tests/http tests/ads/foundation
         tests/webimage tests/json)
filters=("" "" "*BitmapPool*:*UIImageDecoding*" "-*AuthenticationDialog*" "*Statistic*" "*ImageCache*:*Decoder*"
         "*LazyDocument*")
# The kept-credentials tests in tests/http/keyring need a keyring of their
# own and are not built here.
excludes=("" "" "" "http_keyring_tests" "" "" "")
jobs=${TSAN_JOBS:-$(nproc)}

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_SANITIZERS=thread >/dev/null
cmake --build "$build" --target "${programs[@]}" --parallel "${BUILD_JOBS:-$(nproc)}"
built=$((SECONDS - start))
[ -n "${BUILD_ONLY:-}" ] && exit 0

# Whatever the tests write outside their own temporary homes stays in a
# scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
# A longer history than the default keeps the stack of a race's earlier
# access in the report while threads are busy; the memory it takes stays
# small enough for a test per core.
export TSAN_OPTIONS="suppressions=$root/sanitizers/thread.supp halt_on_error=1 second_deadlock_stack=1 history_size=4"

# CTest run in a program's own test folder lists that program's shards only;
# each shard runs the filter's tests among its own. The programs run side by
# side: most have fewer shards than there are cores, and one after another
# they left the cores idle for most of their time.
pids=()
for i in "${!programs[@]}"; do
  filter=${filters[$i]}
  exclude=${excludes[$i]}
  GTEST_FILTER=${filter:-*} ctest --test-dir "$build/${folders[$i]}" ${exclude:+-E "$exclude"} --no-tests=error \
    --output-on-failure --parallel "$jobs" >"$scratch/${programs[$i]}.log" 2>&1 &
  pids+=($!)
done
status=0 ran=0 failed=0 reports=0
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  log="$scratch/$program.log"
  if wait "${pids[$i]}"; then
    tail -n 1 "$log"
  else
    status=1
    cat "$log"
  fi
  count=$(grep -Eo 'tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' || echo 0)
  lost=$(grep -Eo '[0-9]+ tests failed out of' "$log" | grep -Eo '^[0-9]+' || echo 0)
  found=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
  echo "$program: $count test processes, $lost failed, $found sanitizer reports"
  ran=$((ran + count)) failed=$((failed + lost)) reports=$((reports + found))
done

echo "thread sanitizer: $ran test processes, $failed failed, $reports sanitizer reports;" \
  "build ${built} s, tests $((SECONDS - start - built)) s"
if [ "$ran" -eq 0 ]; then
  echo "no test ran"
  exit 1
fi
echo "tsan: $((ran - failed)) passed, $failed failed"
exit "$status"
