#!/usr/bin/env bash
# Per-case classification end to end: prepare keeps every case's CSV line
# (a blank line included), fit, and export --csv writes one row per case in
# the file's order, its ratings by their labels, the modal class, its
# probability, the score and every posterior, byte for byte as expected.
#   cases_e2e.sh <vornfit binary> <case directory with ratings.csv and cases.csv>
set -u
vornfit=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  "$@" >"$work/out.txt" 2>&1 || { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
}
run "$vornfit" prepare "$case_dir/ratings.csv" -o "$work/fit" --classes 2 --columns A,B,C,D --levels neg,pos
run "$vornfit" fit "$work/fit" --starts 4 --jobs 1
run "$vornfit" export "$work/fit" --csv
cmp -s "$case_dir/cases.csv" "$work/fit/tables/cases.csv" || {
  echo "tables/cases.csv differs:"; diff "$case_dir/cases.csv" "$work/fit/tables/cases.csv" | head -20; exit 1
}
