#!/usr/bin/env bash
# A model with covariates of class membership ends alike on 1 and on 8
# threads: the fit (every start, the winner, its information), the
# bootstrap drawn with the covariates, and compare's covariate rows print
# the same and write the same files, but for each fit's time.
#   covariate_threads_e2e.sh <vornfit binary> <carcinoma_age.csv>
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
exit 0
