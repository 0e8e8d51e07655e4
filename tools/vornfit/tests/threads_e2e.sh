#!/usr/bin/env bash
# Far more threads than the system gives: --jobs 1000 is cut to the threads
# vornfit runs (a few per core), which it says, and 100 fits on that many
# threads (or 100) with stacks of 64 MB under a limit of virtual memory
# where some 37 in 100 can start. vornfit says how many it started, goes on
# with half of them once the others have ended and given back their stacks,
# and ends as a run on that many threads does: the same summary and the
# same files.
# The threads share one malloc arena: each arena of its own would reserve
# another 64 MB, and how many threads make one depends on their timing,
# which would leave the outcome to chance.
#   threads_e2e.sh <vornfit binary> <carcinoma.csv>
set -u
. "$(dirname "$0")/fit_checks.sh"
vornfit=$1
csv=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/limited" --columns A,B,C,D,E,F,G >/dev/null || exit 1
cp -r "$work/limited" "$work/free"
cp -r "$work/limited" "$work/probe"

# The threads vornfit runs at most, as its warning says them.
"$vornfit" fit "$work/probe" --starts 1 --jobs 1000 --method stepit >/dev/null 2>"$work/probe_stderr" ||
  fail "the probe failed" "$work/probe_stderr"
cut='^vornfit: warning: --jobs 1000 is more than the ([0-9]+) threads vornfit runs \(4 per core\); running ([0-9]+)$'
[ "$(wc -l <"$work/probe_stderr")" -eq 1 ] && [[ $(cat "$work/probe_stderr") =~ $cut ]] &&
  [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] || fail "no warning of --jobs cut:" "$work/probe_stderr"
most=${BASH_REMATCH[1]}
asked=$((most < 100 ? most : 100))

(
  export MALLOC_ARENA_MAX=1
  ulimit -s 65536 && ulimit -v $((2400000 * asked / 100)) || exit 99
  "$vornfit" fit "$work/limited" --starts 100 --jobs 1000 --method stepit >"$work/stdout" 2>"$work/stderr"
)
status=$?
[ "$status" -eq 0 ] || fail "status $status" "$work/stdout" "$work/stderr"

# Standard error is the two warnings alone: --jobs cut, then started below
# the threads asked for, and half of them (rounded up) going on.
started="^vornfit: warning: the system started ([0-9]+) of the $asked threads asked for \\(Resource temporarily unavailable\\); going on with ([0-9]+)\$"
[ "$(wc -l <"$work/stderr")" -eq 2 ] && [ "$(head -1 "$work/stderr")" = "$(cat "$work/probe_stderr")" ] &&
  [[ $(tail -1 "$work/stderr") =~ $started ]] ||
  fail "standard error is not the warnings of --jobs cut and of the threads that could not be started:" "$work/stderr"
made=${BASH_REMATCH[1]}
going=${BASH_REMATCH[2]}
{ [ "$made" -ge 2 ] && [ "$made" -lt "$asked" ] && [ "$going" -eq $(((made + 1) / 2)) ]; } ||
  fail "started $made, going on with $going: not half of fewer than $asked" "$work/stderr"

# The same fit with that many threads asked for and no limit.
"$vornfit" fit "$work/free" --starts 100 --jobs "$going" --method stepit >"$work/free_stdout" 2>"$work/free_stderr" ||
  fail "the fit without a limit failed" "$work/free_stderr"
[ -s "$work/free_stderr" ] && fail "the fit without a limit wrote to standard error" "$work/free_stderr"
untimed() { sed -E 's/ in [0-9.]+ s \([0-9.]+ fits\/s\)//' "$1"; }
diff <(untimed "$work/free_stdout") <(untimed "$work/stdout") || fail "the summaries differ"
grep -Eq "^100 fits on $going threads?, " <(untimed "$work/stdout") || fail "the summary names other threads:" "$work/stdout"
same_fit_files "$work/free" "$work/limited" || fail "the fits differ"
exit 0
