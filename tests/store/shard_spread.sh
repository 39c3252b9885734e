#!/usr/bin/env bash
# Where the kill test's sessions were, over time: from a work folder of tests/store/kill_shards.sh
# (the CTest form leaves build/tests/store/kill-shards), every STEP seconds (1) from the first
# login, the sessions open on each of the three shards and the logins each had in that step; a
# step with a kill is marked. A session runs from its "NAME logged in" line to its connection's
# "closed" line, or to its shard's kill or stop (the script's `ends` file), as the test reads it.
#
#   shard_spread.sh WORK_DIR [STEP]
set -euo pipefail
work=$1 step=${2:-1}
seconds() { awk -v s="[$1]" 'BEGIN { split(substr(s, 2, 12), p, ":"); print p[1] * 3600 + p[2] * 60 + p[3] }'; }

# Events, one a line: SECONDS SHARD +1 (a login) or -1 (a session's end), and SECONDS K SHARD (a kill).
{
  for log in "$work"/shard*.log; do
    name=$(basename "$log")
    shard=${name#shard}
    shard=${shard%%.*}
    end=$(awk -v l="$name" '$1 == l { print $2 }' "$work/ends" 2>/dev/null || true)
    awk -v shard="$shard" -v end="$([ -n "$end" ] && seconds "$end" || echo -1)" '
      function t(s) { split(substr(s, 2, 12), p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
      / server: connection [0-9]+: .* logged in, / {
        c = $0; sub(/.* server: connection /, "", c); id = c; sub(/:.*/, "", id)
        open[id] = 1; print t($1), shard, 1
      }
      / server: connection [0-9]+ \(.*\) closed: / {
        c = $0; sub(/.* server: connection /, "", c); id = c; sub(/ .*/, "", id)
        if (id in open) { delete open[id]; print t($1), shard, -1 }
      }
      END { if (end >= 0) for (id in open) print end, shard, -1 }' "$log"
  done
  if [ -f "$work/kills" ]; then
    while read -r at _ shard _; do echo "$(seconds "$at") K $shard"; done <"$work/kills"
  fi
} | sort -g -k1,1 | awk -v step="$step" '
  function flush() {
    printf "%7.1f s  sessions %3d %3d %3d  logins %3d %3d %3d%s\n", next_t - t0, n[1], n[2], n[3], l[1], l[2], l[3], mark
    l[1] = l[2] = l[3] = 0; mark = ""; next_t += step
  }
  BEGIN { print "   time    sessions on shard 1 2 3, logins in the step" }
  NR == 1 { t0 = $1; next_t = t0 + step }
  { while ($1 >= next_t) flush() }
  $2 == "K" { mark = mark "  <- shard " $3 " killed"; next }
  { n[$2] += $3; if ($3 > 0) l[$2]++ }
  END { if (NR > 0) flush() }'
