#!/usr/bin/env bash
# Bots and full rooms: a server with two rooms of two places each and four bots. With
# --bot-rooms first the last two find the first room full, are refused (the lobby shows nothing),
# press the next room and enter; with --bot-rooms spread they are dealt over the rooms and none
# is refused. Both runs end with every bot entered and left.
#   bot_rooms.sh SHOREWILD SHOREWILD_SERVER WORK_DIR
set -euo pipefail
client=$1 server=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
echo '{"rooms": [{"id": 1, "type": "GTMelee", "maxPlayers": 2}, {"id": 2, "type": "GTMelee", "maxPlayers": 2}]}' \
  >"$work/rooms.json"
"$server" --http-port 0 --tcp-port 0 --db "$work/accounts.db" --bug-log "$work/bugs.log" \
  --rooms "$work/rooms.json" --room-seed 1 >"$work/server.log" 2>&1 &
server_pid=$!
trap 'kill -TERM $server_pid 2>/dev/null || true; wait $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "server: started:" "$work/server.log" && break
  sleep 0.1
done
gate=$(sed -n 's/.*server: started: gate \([^,]*\),.*/\1/p' "$work/server.log" | head -n 1)
[ -n "$gate" ] || { cat "$work/server.log"; exit 1; }

run() {
  local mode=$1 expect=$2 out rc
  rc=0
  out=$("$client" --headless --bots 4 --bot-rooms "$mode" --bot-time 3 --time-limit 60 \
    --web-base "http://$gate" --profile "$work/profile-$mode" 2>/dev/null) || rc=$?
  echo "$mode: $out"
  [ "$rc" = 0 ] || { echo "$mode: exit status $rc"; return 1; }
  grep -q 'bots: 4 of 4 entered, 4 left, .* errors 0; rooms refused '"$expect"';' <<<"$out" ||
    { echo "$mode: expected 'rooms refused $expect'"; return 1; }
}
run first '[1-9][0-9]*'
run spread 0
