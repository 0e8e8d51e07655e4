#!/usr/bin/env bash
# Far more threads than the system gives (--jobs 1000 under a limit of
# virtual memory): vornfit says how many it started and goes on with fewer,
# or, when even those lack memory, says so; it never aborts.
#   threads_e2e.sh <vornfit binary> <carcinoma.csv>
set -u
vornfit=$1
csv=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/fit" --columns A,B,C,D,E,F,G >/dev/null || exit 1
(ulimit -v 300000; "$vornfit" fit "$work/fit" --starts 300 --jobs 1000 --method stepit >"$work/stdout" 2>"$work/stderr"; echo $? >"$work/status")

status=$(cat "$work/status")
started='^vornfit: warning: the system started ([0-9]+) of the [0-9]+ threads asked for \(Resource temporarily unavailable\); going on with ([0-9]+)$'
line=$(head -n 1 "$work/stderr")
if [[ ! $line =~ $started ]] || [ "${BASH_REMATCH[2]}" -ge "${BASH_REMATCH[1]}" ]; then
  echo "no warning of the threads that could not be started:"; cat "$work/stderr"; exit 1
fi
case "$status" in
  0) grep -q "^300 fits on ${BASH_REMATCH[2]} threads" "$work/stdout" || { echo "the summary names other threads:"; cat "$work/stdout"; exit 1; } ;;
  1) [ "$(sed -n 2p "$work/stderr")" = "vornfit: out of memory; fewer threads (--jobs) need less" ] || { echo "unexpected error:"; cat "$work/stderr"; exit 1; } ;;
  *) echo "status $status:"; cat "$work/stderr"; exit 1 ;;
esac
exit 0
