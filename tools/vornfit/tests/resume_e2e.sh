#!/usr/bin/env bash
# A bootstrap stopped halfway keeps the replicates it finished in its
# journal, says so, and --resume goes on to the bootstrap.csv of a run that
# was never stopped. Alone, vornfit is stopped by SIGTERM, as a batch system
# stops it; with a number of ranks, the bootstrap runs under mpirun and a
# rank other than the gathering one is killed, whereupon mpirun stops the
# others.
# A new bootstrap will not start over the journal (the whole message).
# B replicates, killed once B / 6 have ended (fewer under the sanitizers,
# whose fits take far longer). With covariates of class membership, the
# same; and the journal, put in a directory of other covariates, is
# refused there, as each replicate is drawn with the cases' own.
#   resume_e2e.sh <vornfit binary> <carcinoma.csv> <B> [ranks] [covariates]
set -u
vornfit=$1
csv=$2
B=$3
ranks=${4:-0}
covariates=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
launch=()
[ "$ranks" -gt 0 ] && launch=(mpirun --allow-run-as-root --oversubscribe -np "$ranks")
boot=(bootstrap "$work/cut" --replicates $B --starts 2 --jobs 1)
journal=$work/cut/bootstrap.partial.csv

run() {
  "$@" >"$work/out.txt" 2>&1 || { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
}
says() {  # says <expected stderr> <command...>: fails with exactly that message
  local expected=$1
  shift
  "$@" >/dev/null 2>"$work/err.txt" && { echo "did not fail: $*"; failed=1; }
  [ "$(cat "$work/err.txt")" = "$expected" ] || { echo "said:"; cat "$work/err.txt"; echo "expected: $expected"; failed=1; }
}
rows() { [ -f "$journal" ] && grep -c '^[0-9]' "$journal" || echo 0; }

with=()
[ -n "$covariates" ] && with=(--covariates "$covariates")
run "$vornfit" prepare "$csv" -o "$work/ref" --classes 2 --columns A,B,C,D,E,F,G "${with[@]}"
run "$vornfit" fit "$work/ref" --starts 1
cp -r "$work/ref" "$work/cut"
run "$vornfit" bootstrap "$work/ref" --replicates $B --starts 2 --seed 9

"${launch[@]}" "$vornfit" "${boot[@]}" --seed 9 >/dev/null 2>"$work/stopped.txt" &
job=$!
for _ in $(seq 2000); do [ "$(rows)" -ge $((B / 6)) ] && break; sleep 0.01; done
victim=$job
signal=TERM
if [ "$ranks" -gt 0 ]; then
  signal=KILL
  for p in $(pgrep -P "$job"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx OMPI_COMM_WORLD_RANK=1 && victim=$p
  done
fi
kill -"$signal" "$victim"
{ wait "$job"; } 2>/dev/null && { echo "the killed bootstrap ended normally"; failed=1; }
kept=$(rows)
[ -f "$journal" ] && cp "$journal" "$work/journal.kept"
[ "$kept" -ge $((B / 6)) ] && [ "$kept" -lt "$B" ] || { echo "the journal keeps $kept replicates, not some of $B"; failed=1; }
[ ! -e "$work/cut/bootstrap.csv" ] || { echo "a killed bootstrap wrote bootstrap.csv"; failed=1; }
grep -qx "vornfit: stopped; $journal keeps every replicate that ended: the same command with --resume goes on from them" \
  "$work/stopped.txt" || { echo "the stopped bootstrap said:"; cat "$work/stopped.txt"; failed=1; }

says "vornfit: $journal: holds the replicates of an unfinished bootstrap; --resume goes on from them, or remove the file to start afresh" \
  "$vornfit" "${boot[@]}" --seed 9

run "${launch[@]}" "$vornfit" "${boot[@]}" --seed 9 --resume
grep -qx "resumed: $kept of the $B replicates were finished" "$work/out.txt" || { echo "no word of the resumed replicates:"; head -2 "$work/out.txt"; failed=1; }
cmp -s "$work/ref/bootstrap.csv" "$work/cut/bootstrap.csv" || { echo "the resumed bootstrap.csv differs"; failed=1; }
[ ! -e "$journal" ] || { echo "the journal is left behind"; failed=1; }

if [ -n "$covariates" ]; then
  run "$vornfit" prepare "$csv" -o "$work/other" --classes 2 --columns A,B,C,D,E,F,G --covariates "${covariates%%,*}"
  run "$vornfit" fit "$work/other" --starts 1
  cp "$work/journal.kept" "$work/other/bootstrap.partial.csv"
  "$vornfit" bootstrap "$work/other" --replicates $B --starts 2 --jobs 1 --seed 9 --resume >/dev/null 2>"$work/err.txt" &&
    { echo "the journal of other covariates was resumed"; failed=1; }
  grep -q "^vornfit: $work/other/bootstrap.partial.csv: the unfinished bootstrap there is another one (" \
    "$work/err.txt" || { echo "the journal of other covariates was refused with:"; cat "$work/err.txt"; failed=1; }
  [ "$(wc -l <"$work/err.txt")" -eq 1 ] || { echo "not one line:"; cat "$work/err.txt"; failed=1; }
fi
exit $failed
