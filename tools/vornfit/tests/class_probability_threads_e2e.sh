#!/usr/bin/env bash
# A model with covariates of class membership ends alike on 1 and on 8
# threads: the fit (every start, the winner, its information), the
# bootstrap drawn with the covariates, and compare's covariate rows print
# the same and write the same files, but for each fit's time. So does a
# model of groups: its fit and compare's ladder.
#   class_probability_threads_e2e.sh <vornfit binary> <carcinoma_age.csv>
set -u
. "$(dirname "$0")/fit_checks.sh"
vornfit=$1 csv=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/one" --columns A,B,C,D,E,F,G --covariates age,sex --classes 3 >/dev/null || exit 1
cp -r "$work/one" "$work/eight"
for jobs in 1 8; do
  dir=$work/$([ $jobs = 1 ] && echo one || echo eight)
  "$vornfit" fit "$dir" --starts 12 --jobs $jobs >"$work/fit_$jobs" 2>&1 || fail "fit --jobs $jobs failed" "$work/fit_$jobs"
  "$vornfit" bootstrap "$dir" --replicates 6 --starts 3 --jobs $jobs >"$work/bootstrap_$jobs" 2>&1 ||
    fail "bootstrap --jobs $jobs failed" "$work/bootstrap_$jobs"
  (cd "$work" && "$vornfit" compare "$csv" --columns A,B,C,D,E,F,G --covariates age,sex --classes 1-3 \
     --thresholds per-rater --starts 4 --jobs $jobs -o "compare_$jobs.csv" >"compare_out_$jobs" 2>&1) ||
    fail "compare --jobs $jobs failed" "$work/compare_out_$jobs"
done
cmp "$work/fit_1" "$work/fit_8" || fail "fit prints otherwise on 8 threads" "$work/fit_1" "$work/fit_8"
# Each summary but its last line, which names the file written.
for out in bootstrap compare_out; do
  diff <(sed '$d' "$work/${out}_1") <(sed '$d' "$work/${out}_8") || fail "$out prints otherwise on 8 threads"
done
cmp "$work/compare_1.csv" "$work/compare_8.csv" || fail "compare.csv differs on 8 threads"
same_fit_files "$work/one" "$work/eight" || fail "the fits differ"
grep -q "^12 fits, " "$work/fit_1" || fail "not the fit of 12 starts" "$work/fit_1"

"$vornfit" prepare "$csv" -o "$work/groups_1" --columns A,B,C,D,E,F,G --group sex --classes 3 >/dev/null || exit 1
cp -r "$work/groups_1" "$work/groups_8"
for jobs in 1 8; do
  "$vornfit" fit "$work/groups_$jobs" --starts 12 --free thresholds --jobs $jobs >"$work/group_fit_$jobs" 2>&1 ||
    fail "group fit --jobs $jobs failed" "$work/group_fit_$jobs"
  (cd "$work" && "$vornfit" compare "$csv" --columns A,B,C,D,E,F,G --groups sex --classes 2 --starts 4 --jobs $jobs \
     --groups-output "ladder_$jobs.csv" -o "group_compare_$jobs.csv" >"group_compare_out_$jobs" 2>&1) ||
    fail "compare --groups --jobs $jobs failed" "$work/group_compare_out_$jobs"
done
cmp "$work/group_fit_1" "$work/group_fit_8" || fail "a group fit prints otherwise on 8 threads" "$work/group_fit_1" "$work/group_fit_8"
# But for its last two lines, which name the files written.
diff <(head -n -2 "$work/group_compare_out_1") <(head -n -2 "$work/group_compare_out_8") || fail "compare --groups prints otherwise on 8 threads"
cmp "$work/ladder_1.csv" "$work/ladder_8.csv" || fail "the ladder differs on 8 threads"
same_fit_files "$work/groups_1" "$work/groups_8" || fail "the group fits differ"
exit 0
