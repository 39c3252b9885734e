#!/usr/bin/env bash
# Starts a throw-away cluster on this machine: one PostgreSQL (scripts/pg-temp.sh: a temporary
# folder, loopback only, a free port) and N shorewild-server shards on it, each on free ports with
# rooms of its own (shard i serves the default rooms numbered from i*100+1), and prints the
# discovery address of each. Ctrl-C (or SIGTERM) stops the shards, then the database, and removes
# everything. A shard that ends meanwhile is reported and the others play on. Extra arguments go
# to every shard.
#
#   bash scripts/cluster.sh 3 [--heartbeat 1 ...]
#   build/app/shorewild --web-base http://127.0.0.1:<gate port>[,http://...]   (any shards' gates;
#   several are asked in turn, so the client finds a live one when one has died)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:?usage: cluster.sh N [shard options...]}
shift
case "$count" in '' | *[!0-9]*) echo "cluster.sh: N must be a number" >&2; exit 2 ;; esac
server=${SHOREWILD_BUILD_DIR:-build}/server/shorewild-server
if [ ! -x "$server" ]; then
  echo "cluster.sh: $server is not built (bash scripts/build.sh)" >&2
  exit 2
fi

pgdir="" uri=""
read -r pgdir uri < <(bash scripts/pg-temp.sh start) || true
if [ -z "$uri" ]; then
  echo "cluster: PostgreSQL did not start (see above)" >&2
  exit 1
fi
logs=$(mktemp -d "${TMPDIR:-/tmp}/shorewild-cluster.XXXXXX")
pids=()
bases=()
stop() {
  trap - INT TERM EXIT
  echo "cluster: stopping ${#pids[@]} shard(s) and the database"
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash scripts/pg-temp.sh stop "$pgdir"
  echo "cluster: stopped (shard logs kept in $logs)"
  exit 0
}
trap stop INT TERM EXIT

echo "cluster: PostgreSQL at ${uri%/*} (folder $pgdir)"
for i in $(seq 1 "$count"); do
  mkdir -p "$logs/shard$i"
  "$server" --database "$uri" --http-port 0 --tcp-port 0 --first-room $((i * 100 + 1)) \
    --bug-log "$logs/shard$i/bugs.log" "$@" >"$logs/shard$i/log" 2>&1 &
  pids+=($!)
  # The shard says where its gate is once it has joined the cluster.
  for _ in $(seq 1 100); do
    if grep -q "server: started:" "$logs/shard$i/log"; then break; fi
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
      echo "cluster: shard $i did not start:" >&2
      cat "$logs/shard$i/log" >&2
      exit 1
    fi
    sleep 0.1
  done
  gate=$(sed -n 's/.*server: started: gate \([^,]*\),.*/\1/p' "$logs/shard$i/log" | head -n 1)
  if [ -z "$gate" ]; then
    echo "cluster: shard $i did not say where its gate is" >&2
    exit 1
  fi
  bases+=("http://$gate")
  echo "cluster: shard $i: discovery http://$gate (rooms from $((i * 100 + 1)), log $logs/shard$i/log)"
done
echo "cluster: $count shard(s) running; Ctrl-C stops everything"
echo "cluster: clients: build/app/shorewild --web-base $(IFS=,; echo "${bases[*]}")"
# A shard that ends (killed, say, to see its players move) is reported; the others play on.
declare -A ended=()
while true; do
  alive=0
  for i in "${!pids[@]}"; do
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      alive=$((alive + 1))
    elif [ -z "${ended[$i]:-}" ]; then
      ended[$i]=1
      echo "cluster: shard $((i + 1)) (pid ${pids[$i]}) ended; the others play on" >&2
    fi
  done
  if [ "$alive" = 0 ]; then
    echo "cluster: every shard ended" >&2
    exit 1
  fi
  sleep 1
done
