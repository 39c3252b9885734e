#!/usr/bin/env bash
# Load of several shards beside one process: a throw-away PostgreSQL (scripts/pg-temp.sh) and
# SHARDS shorewild-server processes on it, each with ROOMS rooms of SIZE places (ids from
# shard*100+1), and BOTS bots (one client process, --bot-rooms spread) through the first shard's
# discovery, playing PLAY seconds. With SHARDS=1 the one process serves SHARDS_OF x ROOMS rooms, so
# both runs have the same rooms of the same size. At the end it prints, per shard, the rooms'
# tick p99 (the server's own "room N ticks" lines, the worst room), the database batches
# (transactions) and operations per second over the run, and the purchases' p99 (the
# shorewild_purchase_seconds histogram's bucket bound), then the bots' summary and the load
# average before and after.
#
#   bash scripts/cluster-load.sh                    # 3 shards x 200 bots
#   SHARDS=1 BOTS=600 bash scripts/cluster-load.sh  # one process with the same 12 rooms
# Environment: SHARDS (3), BOTS (600), ROOMS (4), SIZE (50), PLAY (60), THREADS (bot threads, 8),
# GATE (the shard whose discovery the bots ask, 1), KEEP (a folder to copy the logs and metrics
# into), SHOREWILD_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SHOREWILD_BUILD_DIR:-build}
shards=${SHARDS:-3} bots=${BOTS:-600} rooms=${ROOMS:-4} size=${SIZE:-50} play=${PLAY:-60} threads=${THREADS:-8}
shards_of=${SHARDS_OF:-3} gate_of=${GATE:-1}
export SHOREWILD_ASSETS=${SHOREWILD_ASSETS:-$build/content}
work=$(mktemp -d "${TMPDIR:-/tmp}/shorewild-load.XXXXXX")
pgdir="" uri=""
read -r pgdir uri < <(bash scripts/pg-temp.sh start) || true
[ -n "$uri" ] || { echo "cluster-load: PostgreSQL did not start" >&2; exit 1; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash scripts/pg-temp.sh stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT

# Prometheus histogram: the upper bound of the bucket where the cumulative count reaches q.
quantile() {  # FILE NAME Q
  awk -v name="$2" -v q="$3" '
    index($0, name "_bucket{le=\"") == 1 { b = $1; sub(/.*le="/, "", b); sub(/".*/, "", b); n++; le[n] = b; c[n] = $2 }
    index($0, name "_count ") == 1 { total = $2 }
    END { if (total == 0) { print "none"; exit } for (i = 1; i <= n; i++) if (c[i] >= q * total) { print le[i] * 1000 " ms"; exit } }' "$1"
}
sample() { awk -v name="$2" '$1 == name { print $2 }' "$1"; }

per=$rooms
[ "$shards" -gt 1 ] || per=$((rooms * shards_of))
for i in $(seq 1 "$shards"); do
  list=""
  for r in $(seq 1 "$per"); do list+="${list:+, }{\"id\": $((i * 100 + r)), \"type\": \"GTMelee\", \"maxPlayers\": $size}"; done
  echo "{\"rooms\": [$list]}" >"$work/rooms$i.json"
  "$build/server/shorewild-server" --database "$uri" --http-port 0 --tcp-port 0 --rooms "$work/rooms$i.json" \
    --heartbeat 1 --bug-log "$work/bugs$i.log" >"$work/shard$i.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q "server: started:" "$work/shard$i.log" && break; sleep 0.1; done
  grep -q "server: started:" "$work/shard$i.log" || { cat "$work/shard$i.log"; exit 1; }
done
sleep 2.5  # two heartbeats: the first shard's discovery knows them all
gate() { sed -n 's/.*server: started: gate \([^,]*\),.*/\1/p' "$work/shard$1.log" | head -n 1; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
start=$(date +%s.%N)
rc=0
"$build/app/shorewild" --headless --bots "$bots" --bot-rooms spread --bot-threads "$threads" --bot-time "$play" \
  --time-limit $((play * 3 + 60)) --web-base "http://$(gate "$gate_of")" --profile "$work/profile" \
  >"$work/bots.out" 2>/dev/null || rc=$?
for i in $(seq 1 "$shards"); do curl -s "http://$(gate "$i")/metrics" >"$work/metrics$i"; done
end=$(date +%s.%N)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for pid in "${pids[@]}"; do kill -TERM "$pid"; done
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
pids=()
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
for i in $(seq 1 "$shards"); do
  m="$work/metrics$i"
  ticks=$(sed -n 's/.*server: room [0-9]* ticks: [0-9]*, p50 [0-9.]* ms, p99 \([0-9.]*\) ms.*/\1/p' "$work/shard$i.log")
  tick=$(echo "$ticks" | sort -g | tail -n 1)
  batches=$(sample "$m" shorewild_db_transaction_seconds_count)
  ops=$(sample "$m" shorewild_db_operations_total)
  buys=$(sample "$m" shorewild_purchase_seconds_count)
  logins=$(grep -c " logged in, " "$work/shard$i.log" || true)
  printf 'shard %s: %s logins; worst room tick p99 %s ms (rooms: %s); database %.1f transactions/s (%.1f operations/s) over %s s; purchases %s, p99 %s\n' \
    "$i" "$logins" "${tick:-none}" "$(echo "$ticks" | paste -sd /)" "$(awk -v n="$batches" -v s="$secs" 'BEGIN { print n / s }')" \
    "$(awk -v n="$ops" -v s="$secs" 'BEGIN { print n / s }')" "$secs" "${buys:-0}" "$(quantile "$m" shorewild_purchase_seconds 0.99)"
done
cat "$work/bots.out" | tail -n 1
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp "$work"/shard*.log "$work"/metrics* "$work/bots.out" "$KEEP/"; fi
[ "$rc" = 0 ] || echo "bots exit status $rc"
