#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs each one for a short fixed time over
# its seed corpus, which holds the regression cases of faults found before.
# Fails when any target crashes, hangs, leaks or runs out of memory.
#
#   FUZZ_SECONDS  time per target (default 10)
#   FUZZ_JOBS     targets run at once (default one per core, at least 2;
#                 each is one process of one thread; on two cores all
#                 targets together take about a minute and a half)
#   FUZZ_TARGETS  the targets to run, blank-separated (default all)
#   BUILD_JOBS    compilers run at once (default: the number of cores)
#   BUILD_ONLY    when set, builds and runs nothing
#   INSTALL_ONLY  when set, installs the packages it needs and does nothing else
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(clang libclang-rt-14-dev)
bash scripts/install-packages.sh "${packages[@]}"
[ -n "${INSTALL_ONLY:-}" ] && exit 0

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORLIN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzzers --parallel "${BUILD_JOBS:-$(nproc)}"
[ -n "${BUILD_ONLY:-}" ] && exit 0

seconds=${FUZZ_SECONDS:-10}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores > 2 ? cores : 2 ))}
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# Whatever a target writes (user defaults, caches, crash inputs) stays in a
# scratch folder; new inputs it finds are not kept.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$TMPDIR"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local target=$1 log="$scratch/$1.log"
  local found="$scratch/found-$1"
  mkdir -p "$found"
  if "$root/$build/fuzz/$target" "$found" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -artifact_prefix="$scratch/$target-" -print_final_stats=1 >"$log" 2>&1; then
    echo "fuzz $target: passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $target: FAILED"
    tail -n 60 "$log"
    for artifact in "$scratch/$target"-*; do
      [ -e "$artifact" ] && echo "input: $(basename "$artifact") (base64) $(base64 -w0 "$artifact")"
    done
    return 1
  fi
}

start=$SECONDS
failed=0
pids=()
for target in "${targets[@]}"; do
  [ -x "$build/fuzz/$target" ] || { echo "fuzz $target: no such target"; failed=1; continue; }
  run_target "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
echo "fuzzing took $((SECONDS - start)) s"
exit $failed
