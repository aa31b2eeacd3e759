# Sourced by the application's tour tests, which set `adserver` (the
# program) and `work` (their folder): starts the loopback ad server with
# the given options, its state in $work/adserver and its log in
# $work/adserver.log, keeps its process in `server` and loads the
# environment it writes, which points the application at it.
start_adserver() {
  rm -rf "$work/adserver"
  "$adserver" --state-dir "$work/adserver" "$@" > "$work/adserver.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    [ -s "$work/adserver/environment" ] && break
    sleep 0.1
  done
  set -a
  . "$work/adserver/environment"
  set +a
}
