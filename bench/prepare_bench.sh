#!/usr/bin/env bash
# Peak memory and time of vornfit prepare on a large ratings CSV, made at
# bench time by data/make_ratings_csv.py (by default 4.4 million cases of 6
# raters with 3 categories, about 50 MB).
#   prepare_bench.sh <vornfit binary> [cases raters categories]
set -euo pipefail
vornfit=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/data/make_ratings_csv.py" "$work/ratings.csv" "$@"
echo "$(du -m "$work/ratings.csv" | cut -f1) MB, $(($(wc -l <"$work/ratings.csv") - 1)) cases"
/usr/bin/time -f "%e s, peak memory %M KB" "$vornfit" prepare "$work/ratings.csv" -o "$work/out"
