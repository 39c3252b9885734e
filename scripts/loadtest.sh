#!/usr/bin/env bash
# Load run: N bots (default 50, 200 and 500 in turn) in one room of a standalone server on
# loopback, each bot playing PLAY seconds (default 60). For every N it prints the server's CPU
# time and peak memory, the bots' process CPU time and peak memory per bot, and the bots'
# summary line (messages and bytes per bot and second, round trips, CPU per bot-frame).
# Usage: scripts/loadtest.sh [N ...]   (environment: PLAY=seconds, LIMIT=seconds (default
# 3 x PLAY + 60), THREADS=bot threads (default: the client's), FRAME_DT=seconds per bot frame
# (default: the client's 1/60), SHOREWILD_BUILD_DIR=build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
PLAY=${PLAY:-60}
case $PLAY in '' | *[!0-9]*) echo "PLAY is whole seconds: $PLAY" >&2; exit 2 ;; esac
# The whole run of one count, virtual or wall seconds, whichever passes first.
LIMIT=${LIMIT:-$((PLAY * 3 + 60))}
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(50 200 500)
case $LIMIT in '' | *[!0-9]*) echo "LIMIT is whole seconds: $LIMIT" >&2; exit 2 ;; esac
extra=()
if [ -n "${THREADS:-}" ]; then
  case $THREADS in *[!0-9]*) echo "THREADS is a whole number: $THREADS" >&2; exit 2 ;; esac
  extra+=(--bot-threads "$THREADS")
fi
[ -z "${FRAME_DT:-}" ] || extra+=(--frame-dt "$FRAME_DT")
for n in "${COUNTS[@]}"; do
  case $n in '' | *[!0-9]*) echo "not a bot count: $n" >&2; exit 2 ;; esac
  [ "$n" -ge 1 ] && [ "$n" -le 2000 ] || { echo "bot count out of range (1..2000): $n" >&2; exit 2; }
done
ASSETS=${SHOREWILD_ASSETS:-$BUILD_DIR/content}
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

for n in "${COUNTS[@]}"; do
  run="$work/run-$n"
  mkdir -p "$run"
  printf '{"rooms": [{"id": 1, "type": "GTMelee", "maxPlayers": %d}]}\n' "$n" > "$run/rooms.json"
  # Loopback only, on free ports; the gate's port is read from the server's log.
  "$BUILD_DIR/server/shorewild-server" --bind 127.0.0.1 --public-host 127.0.0.1 --http-port 0 --tcp-port 0 \
    --db "$run/server.db" --bug-log "$run/bugs.log" --assets "$ASSETS" --rooms "$run/rooms.json" \
    > "$run/server.log" 2>&1 &
  server_pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*HTTP gate listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$run/server.log" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the server did not start:" >&2; cat "$run/server.log" >&2; exit 1; }
  echo "== $n bots, $PLAY s each"
  # The bots' own exit code, not the filter's (which fails when no bot printed a stop line).
  set +e
  SHOREWILD_ASSETS=$ASSETS /usr/bin/time -f "bots: %U s user, %S s system CPU, %M KB peak memory" -o "$run/bots.time" \
    "$BUILD_DIR/app/shorewild" --headless --bots "$n" --bot-time "$PLAY" --time-limit "$LIMIT" \
    --web-base "http://127.0.0.1:$port" --profile "$run/profile" ${extra[@]+"${extra[@]}"} 2> "$run/bots.log" | grep -E "^bot [0-9]+: |^bots: [0-9]+ of "
  rc=${PIPESTATUS[0]}
  set -e
  # The server's CPU time and peak memory from /proc, read just before it is stopped; its room
  # logs the ticks' cost when it stops.
  ticks=$(getconf CLK_TCK)
  read -r -a stat < "/proc/$server_pid/stat"
  hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$server_pid/status")
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=
  awk -v u="${stat[13]}" -v s="${stat[14]}" -v t="$ticks" -v kb="$hwm" \
    'BEGIN { printf "server: %.2f s user, %.2f s system CPU, %d KB peak memory\n", u / t, s / t, kb }'
  grep -h 'server: room .* ticks' "$run/server.log" || true
  cat "$run/bots.time"
  read -r user sys kb < <(sed -n 's/^bots: \([0-9.]*\) s user, \([0-9.]*\) s system CPU, \([0-9]*\) KB.*/\1 \2 \3/p' "$run/bots.time")
  awk -v n="$n" -v u="${user:-0}" -v s="${sys:-0}" -v kb="${kb:-0}" \
    'BEGIN { printf "bots per bot: %.3f s CPU, %.1f MB peak memory\n", (u + s) / n, kb / 1024 / n }'
  [ "$rc" = 0 ] || echo "(the bots ended with code $rc)"
done
