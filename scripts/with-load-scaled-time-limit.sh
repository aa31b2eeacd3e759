#!/usr/bin/env bash
# Runs a test program with a time limit that grows with the machine's load:
#   with-load-scaled-time-limit.sh SECONDS PROGRAM [ARGUMENTS...]
# SECONDS is what the program may take with the cores to itself. Each second
# on the clock counts as the share of a core a runnable thread gets at this
# moment's load (the cores over the load average, at most one), so on a
# machine with twice as much to run as it has cores the program may take
# twice as long, and a hang still ends it. CTest's own limit for the program
# is only the outer bound. A program that runs past its limit is ended and
# the run fails with timeout's status, 124.
set -u
limit=$1
shift

# Each test process has a temporary folder of its own: a program runs twice
# at once (the second time under another locale), and its tests name their
# files in the temporary folder, so that the two would write over each
# other's files.
private_temporary_folder=$(mktemp -d)
export TMPDIR=$private_temporary_folder

"$@" &
program=$!
ended=$(mktemp)
rm -f "$ended"

# The limit as the program's share of the cores, sampled every few seconds
# from the one-minute load average (which counts the threads of this run).
watch_time_limit() {
  local cores period=2 used=0 load
  cores=$(nproc)
  while sleep "$period"; do
    read -r load _ </proc/loadavg
    # The C locale: under a desktop whose decimal mark is a comma, awk would
    # print the sum with one and read it back as a whole number.
    used=$(LC_ALL=C awk -v used="$used" -v period="$period" -v cores="$cores" -v load="$load" \
      'BEGIN { share = load > cores ? cores / load : 1; printf "%.3f", used + period * share }')
    if LC_ALL=C awk -v used="$used" -v limit="$limit" 'BEGIN { exit !(used >= limit) }'; then
      echo "with-load-scaled-time-limit: ended after its limit of $limit s at this machine's load" \
        "(load average $load on $cores cores)" >&2
      touch "$ended"
      kill -TERM "$program" 2>/dev/null
      sleep 5
      kill -KILL "$program" 2>/dev/null
      return
    fi
  done
}
watch_time_limit &
watchdog=$!
# CTest's own limit ends this script: the program goes with it.
trap 'kill -TERM "$program" 2>/dev/null' TERM INT

wait "$program"
status=$?
# A signal to this script ends the wait early; the program's end follows.
if kill -0 "$program" 2>/dev/null; then
  wait "$program"
  status=$?
fi
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
# A program that the watchdog ended fails as a timed-out one.
if [ -e "$ended" ]; then
  rm -f "$ended"
  status=124
fi
rm -rf "$private_temporary_folder"
exit "$status"
