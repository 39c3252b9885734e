#!/usr/bin/env bash
# The CTest fixture of the tests that need PostgreSQL: `start STATE` starts a throw-away cluster
# (scripts/pg-temp.sh, fsync off) and writes "<folder> <uri>" to STATE, which the tests read
# (SHOREWILD_TEST_POSTGRES); `stop STATE` stops it and removes STATE. A cluster left by a run
# that was cut short is stopped first.
set -euo pipefail
pg_temp="$(dirname "$0")/../../scripts/pg-temp.sh"
state=${2:?postgres-fixture: needs the state file}
stop_old() {
  if [ -f "$state" ]; then
    read -r dir _ <"$state" || true
    if [ -n "${dir:-}" ]; then bash "$pg_temp" stop "$dir" || true; fi
    rm -f "$state"
  fi
}
case "$1" in
  start)
    stop_old
    mkdir -p "$(dirname "$state")"
    PG_TEMP_FSYNC=off bash "$pg_temp" start >"$state.new"
    mv "$state.new" "$state"
    cat "$state"
    ;;
  stop) stop_old ;;
  *) echo "usage: postgres-fixture.sh start|stop STATE" >&2; exit 2 ;;
esac
