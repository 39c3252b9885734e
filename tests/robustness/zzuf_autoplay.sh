#!/usr/bin/env bash
# The headless autoplay against the integrated server, with what the process reads from its
# sockets corrupted by zzuf (-n network, -c: no file is fuzzed), for fixed seeds and ratios.
# Each run must end by itself within its limit with exit code 0 (the tour done) or 3 (the
# failure code after a box) - never a signal, a sanitizer report, the autoplay's own time
# limit or the guard's time-out. The runs go in parallel, each with its own profile and ports.
#
# usage: zzuf_autoplay.sh SHOREWILD "SEED:RATIO ..."
set -u
client=$1
read -r -a runs <<< "$2"
limit=40   # the autoplay's own time limit (seconds); it stays 3 s in the room
guard=70   # the outer bound: past it the run counts as hung

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in "${runs[@]}"; do
    seed=${run%%:*}
    ratio=${run##*:}
    (
        mkdir -p "$work/$run/profile"
        timeout -k 5 "$guard" zzuf -v -x -c -n -s "$seed" -r "$ratio" \
            "$client" --headless --autoplay --bot-time 3 --time-limit "$limit" --profile "$work/$run/profile" \
            > "$work/$run/out" 2> "$work/$run/err"
        echo $? > "$work/$run/rc"
    ) &
done
wait

failed=0
for run in "${runs[@]}"; do
    rc=$(cat "$work/$run/rc")
    child=$(sed -n 's/^zzuf\[[^]]*\]: \(exit [0-9]*\|signal [0-9]*\).*/\1/p' "$work/$run/err" | tail -n 1)
    summary=$(grep -E "the tour is done|autoplay failed" "$work/$run/out" | tail -n 1)
    verdict=ok
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
        verdict="hung: killed after ${guard} s"
    elif grep -qE "Sanitizer|runtime error:" "$work/$run/err"; then
        verdict="sanitizer report"
    elif [ "$child" != "exit 0" ] && [ "$child" != "exit 3" ]; then
        verdict="ended with '${child:-no status}'"
    elif [ "$child" = "exit 3" ] && ! grep -q "message box:" <<< "$summary"; then
        verdict="exit 3 without a box"
    fi
    printf 'seed %s ratio %s: %s (%s) %s\n' "${run%%:*}" "${run##*:}" "$verdict" "${child:-?}" "$summary"
    if [ "$verdict" != ok ]; then
        failed=1
        tail -n 20 "$work/$run/err" | sed 's/^/    /'
    fi
done
exit $failed
