#!/usr/bin/env bash
# Survival run: BOTS headless bots (default 20) play PLAY seconds (default 1200, twenty minutes)
# of virtual time in one seeded room of the integrated server, frames back to back: the rooms
# play by the bots' clock, so the run needs no wall-clock pacing and no machine load changes
# what happens. A bot that dies restarts from the lobby's restart panel while its time lasts.
# Prints one line per bot (time alive, deaths with the causes the server logged, the time to its
# first crafted tool, purchases, tools crafted) and the run's medians.
# Usage: scripts/survival.sh   (environment: BOTS, PLAY, SEED=room seed (default 1),
# THREADS=bot threads, SHOREWILD_BUILD_DIR=build, LOG=file for the full log)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
BOTS=${BOTS:-20}
PLAY=${PLAY:-1200}
SEED=${SEED:-1}
for value in "$BOTS" "$PLAY" "$SEED"; do
  case $value in '' | *[!0-9]*) echo "BOTS, PLAY and SEED are whole numbers: $value" >&2; exit 2 ;; esac
done
extra=()
if [ -n "${THREADS:-}" ]; then
  case $THREADS in *[!0-9]*) echo "THREADS is a whole number: $THREADS" >&2; exit 2 ;; esac
  extra+=(--bot-threads "$THREADS")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=${LOG:-$work/bots.log}
echo "== $BOTS bots, $PLAY s of play each, room seed $SEED"
set +e
"$BUILD_DIR/app/shorewild" --headless --bots "$BOTS" --bot-time "$PLAY" --survival --fast \
  --room-seed "$SEED" --time-limit $((PLAY * 2 + 120)) --profile "$work/profile" ${extra[@]+"${extra[@]}"} \
  2> "$log" | grep -E "^bot [0-9]+[: ]|^bots: [0-9]+ of |^survival: "
rc=${PIPESTATUS[0]}
set -e
[ "$rc" -eq 0 ] || echo "the bots' run ended with exit code $rc (log: $log)" >&2
exit "$rc"
