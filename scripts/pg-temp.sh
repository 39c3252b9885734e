#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for tests and scripts/cluster.sh: initdb in a fresh temporary
# folder, the server listening on 127.0.0.1 only (and a socket inside that folder), on a free
# port, trusting local connections (nothing else can reach it). Started as root, it runs as an
# unprivileged user (postgres, else nobody) through runuser, since PostgreSQL refuses root.
#
#   pg-temp.sh start      starts one; prints "<folder> <uri>" (the superuser's URI to the
#                         database "postgres") on stdout
#   pg-temp.sh stop DIR   stops the cluster of DIR and removes DIR
#
# PG_TEMP_FSYNC=off turns fsync off (tests: the cluster is thrown away; never for figures).
set -euo pipefail

bindir=""
if command -v pg_config >/dev/null && [ -x "$(pg_config --bindir)/initdb" ]; then
  bindir=$(pg_config --bindir)
else
  for candidate in /usr/lib/postgresql/*/bin; do
    if [ -x "$candidate/initdb" ]; then bindir=$candidate; fi
  done
fi
if [ -z "$bindir" ]; then
  echo "pg-temp: PostgreSQL's initdb is not installed (Debian package postgresql)" >&2
  exit 2
fi

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  if id postgres >/dev/null 2>&1; then owner=postgres; fi
  as_owner=(runuser -u "$owner" --)
fi

start() {
  local dir port
  dir=$(mktemp -d "${TMPDIR:-/tmp}/shorewild-pg.XXXXXX")
  chmod 0700 "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown "$owner" "$dir"; fi
  if ! "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U shorewild --auth=trust -E UTF8 --locale=C --no-sync \
      >"$dir/initdb.log" 2>&1; then
    echo "pg-temp: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  # A random port; another one if it is taken (the server then fails to bind and exits).
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    if "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=${PG_TEMP_FSYNC:-on} -c max_connections=200" \
        start >/dev/null 2>&1; then
      echo "$dir postgresql://shorewild@127.0.0.1:$port/postgres"
      return 0
    fi
  done
  echo "pg-temp: the server did not start:" >&2
  tail -n 20 "$dir/server.log" >&2 || true
  rm -rf "$dir"
  exit 1
}

stop() {
  local dir=$1
  case "$dir" in
    "${TMPDIR:-/tmp}"/shorewild-pg.*) ;;
    *) echo "pg-temp: $dir is not a folder this script made" >&2; exit 2 ;;
  esac
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:?pg-temp: stop needs the folder start printed}" ;;
  *) echo "usage: pg-temp.sh start | stop DIR" >&2; exit 2 ;;
esac
