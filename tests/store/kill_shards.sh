#!/usr/bin/env bash
# Shards killed under load: a throw-away PostgreSQL (scripts/pg-temp.sh), three shards on it and
# bots spread over them through discovery, given all three gates (each discovery try asks the
# next). Shards 1, 2 and 3 in turn, gate and all, are killed with SIGKILL, KILLS times, and each is
# started again (same rooms, same ports) once the cluster lets it. The bots answer the client's
# connection box, are sent to a live shard, log in with their cookie and play on. Then the shards
# stop and the script checks:
#   - the bots' run: every bot entered and left, errors 0, and a reconnect for the kills;
#   - every acknowledged account change is stored: each bot's account exists, with the gold its
#     client last showed (each purchase's gold is durable before its reply; a bot whose login after
#     a reconnect showed more gold than before the box has already failed the run);
#   - no account was ever in play on two shards at once: from the shards' logs (a session runs from
#     its "NAME logged in" to its connection's "closed", or to its shard's kill or stop), no two
#     sessions of one name overlap.
#
#   kill_shards.sh SHOREWILD SHOREWILD_SERVER WORK_DIR [KILLS] [BOTS]
#
# The CTest form (store.KillShardsUnderBots) kills 3 times under 60 bots (about a minute);
# the long form is KILLS=20: `bash tests/store/kill_shards.sh build/app/shorewild
# build/server/shorewild-server /tmp/kill 20 60` (about four minutes). INTERVAL (seconds between
# kills, 8 by default) is read from the environment.
set -euo pipefail
client=$1 server=$2 work=$3 kills=${4:-3} bots=${5:-60}
interval=${INTERVAL:-8}
here=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
now() { date +%H:%M:%S.%3N; }

pgdir="" uri=""
read -r pgdir uri < <(PG_TEMP_FSYNC=off bash "$here/scripts/pg-temp.sh" start) || true
[ -n "$uri" ] || { echo "kill test: PostgreSQL did not start"; exit 1; }
declare -A pid_of=()
bots_pid=""
cleanup() {
  [ -n "$bots_pid" ] && kill -TERM "$bots_pid" 2>/dev/null || true
  for pid in "${pid_of[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pid_of[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash "$here/scripts/pg-temp.sh" stop "$pgdir"
}
trap cleanup EXIT

# Starts shard $1 (instance $2): its log is $work/shard$1.$2.log. The first instance takes free
# ports, the later ones the same again (the bots hold the gates' addresses). A start refused
# because the killed instance's rooms are still taken (its heartbeat has not aged out) is tried
# again.
declare -A http_of=() tcp_of=()
start_shard() {
  local shard=$1 instance=$2 log="$work/shard$1.$2.log"
  for _ in $(seq 1 40); do
    "$server" --database "$uri" --http-port "${http_of[$shard]:-0}" --tcp-port "${tcp_of[$shard]:-0}" \
      --first-room $((shard * 100 + 1)) --heartbeat 1 --bug-log "$work/bugs$shard.log" >"$log" 2>&1 &
    pid_of[$shard]=$!
    for _ in $(seq 1 100); do
      if grep -q "server: started:" "$log"; then
        http_of[$shard]=$(sed -n 's/.*server: started: gate [^,]*:\([0-9]*\),.*/\1/p' "$log" | head -n 1)
        tcp_of[$shard]=$(sed -n 's/.*server: started: .*, game port \([0-9]*\),.*/\1/p' "$log" | head -n 1)
        echo "$(now) shard $shard started (instance $instance, gate ${http_of[$shard]}, game port ${tcp_of[$shard]})"
        return 0
      fi
      kill -0 "${pid_of[$shard]}" 2>/dev/null || break
      sleep 0.1
    done
    wait "${pid_of[$shard]}" 2>/dev/null || true
    grep -q "already serves" "$log" || { echo "shard $shard did not start:"; cat "$log"; return 1; }
    sleep 0.5
  done
  echo "shard $shard: its rooms stayed taken"
  return 1
}

declare -A instance_of=()
for shard in 1 2 3; do
  instance_of[$shard]=1
  start_shard "$shard" 1
done
# Discovery deals over the shards each gate saw at its last heartbeat: two beats.
sleep 2.5
gates=""
for shard in 1 2 3; do gates+="${gates:+,}http://127.0.0.1:${http_of[$shard]}"; done

# Play lasts past the last kill: each kill is INTERVAL plus the restart (at once: the database
# ends the killed process's connections, and a shard without its listening connection serves no
# rooms), with a margin.
play=$((kills * (interval + 2) + 20))
"$client" --headless --bots "$bots" --bot-rooms spread --bot-time "$play" --time-limit $((play + 90)) \
  --web-base "$gates" --profile "$work/profile" --bot-accounts "$work/accounts.tsv" \
  >"$work/bots.out" 2>"$work/bots.err" &
bots_pid=$!
# Killed once every bot has had time to enter.
sleep 15
for k in $(seq 1 "$kills"); do
  shard=$((1 + (k - 1) % 3))
  kill -KILL "${pid_of[$shard]}"
  wait "${pid_of[$shard]}" 2>/dev/null || true
  echo "$(now) shard $shard killed" | tee -a "$work/kills"
  echo "shard$shard.${instance_of[$shard]}.log $(now)" >>"$work/ends"
  instance_of[$shard]=$((instance_of[$shard] + 1))
  start_shard "$shard" "${instance_of[$shard]}"
  sleep "$interval"
done
rc=0
wait "$bots_pid" || rc=$?
bots_pid=""
cat "$work/bots.out"
for shard in 1 2 3; do
  kill -TERM "${pid_of[$shard]}"
  wait "${pid_of[$shard]}" 2>/dev/null || true
  echo "shard$shard.${instance_of[$shard]}.log $(now)" >>"$work/ends"
  unset "pid_of[$shard]"
done

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$rc" = 0 ] || fail "the bots' run ended with exit status $rc"
grep -q "bots: $bots of $bots entered, $bots left, .* errors 0; " "$work/bots.out" ||
  fail "not every bot entered and left without an error"
reconnects=$(sed -n 's/.*; reconnects \([0-9]*\);.*/\1/p' "$work/bots.out")
[ "${reconnects:-0}" -ge "$kills" ] || fail "reconnects ${reconnects:-none} for $kills kills"

# Each bot's account as its client last showed it, against the stored rows.
psql "$uri" -XAt -F $'\t' -c "SELECT convert_from(name, 'UTF8'), gold FROM players" >"$work/stored.tsv"
[ "$(wc -l <"$work/accounts.tsv")" -eq "$bots" ] || fail "$(wc -l <"$work/accounts.tsv") of $bots bots reported an account"
while IFS=$'\t' read -r name gold; do
  stored=$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$work/stored.tsv")
  [ -n "$stored" ] || { fail "$name: no stored account"; continue; }
  [ "$stored" = "$gold" ] || fail "$name: the client showed gold $gold, the database has $stored"
done <"$work/accounts.tsv"

# Sessions from the logs: no two of one name overlap. A line's time is its [HH:MM:SS.mmm].
for log in "$work"/shard*.log; do
  awk -v file="$(basename "$log")" '
    function t(s) { split(substr(s, 2, 12), p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    / server: connection [0-9]+: .* logged in, / {
      c = $0; sub(/.* server: connection /, "", c); id = c; sub(/:.*/, "", id)
      name = c; sub(/^[0-9]+: /, "", name); sub(/ logged in, .*/, "", name)
      open[id] = name; at[id] = t($1)
    }
    / server: connection [0-9]+ \(.*\) closed: / {
      c = $0; sub(/.* server: connection /, "", c); id = c; sub(/ .*/, "", id)
      if (id in open) { print open[id], at[id], t($1), file; delete open[id] }
    }
    END { for (id in open) print open[id], at[id], "end", file }' "$log"
done >"$work/sessions"
while read -r log end; do
  secs=$(awk -v s="[$end]" 'BEGIN { split(substr(s, 2, 12), p, ":"); print p[1] * 3600 + p[2] * 60 + p[3] }')
  sed -i "s/ end $log\$/ $secs $log/" "$work/sessions"
done <"$work/ends"
LC_ALL=C sort -k1,1 -k2,2n "$work/sessions" | awk '
  $1 != name { name = $1; end = $3; where = $4; next }
  $2 < end { printf "FAIL: %s in play twice: %s until %.3f and %s from %.3f\n", $1, where, end, $4, $2; bad = 1 }
  $3 > end { end = $3; where = $4 }
  END { exit bad }' || failed=1
echo "kill test: $kills kills, $(wc -l <"$work/sessions") sessions, $(wc -l <"$work/stored.tsv") stored accounts, reconnects ${reconnects:-0}"
[ "$failed" = 0 ] && echo "kill test: passed"
exit "$failed"
