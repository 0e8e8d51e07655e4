#!/usr/bin/env bash
# vornfit fit end to end, with the real programs on real files:
#   - prepare writes the control and data files of a reference run;
#   - with one start, the fit is that reference run: OUTPUT, START and the
#     console are the reference's expected files;
#   - with a fixed seed, 1 thread and 4 threads pick the same winner and write
#     the same files (starts.csv apart from its timing column);
#   - the winner's files are what vorn writes when run on INPUT.best and DATA;
#   - a bootstrap with a fixed seed writes the same bootstrap.csv on 1 and 4
#     threads, and one interrupted halfway leaves it as it was;
#   - the fit records the INPUT and DATA it fitted as sha256sum checks them;
#   - export and plot read the fitted directory.
#   fit_e2e.sh <vornfit binary> <vorn binary> <carcinoma.csv> <reference case directory>
set -u
vornfit=$1
vorn=$2
csv=$3
ref=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

same() {  # same <expected> <actual>
  cmp -s "$1" "$2" || { echo "differs: $2 (expected $1)"; cmp "$1" "$2" | head -1; failed=1; }
}
run() {
  "$@" >"$work/out.txt" 2>&1 || { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
}

title=$(head -n 1 "$ref/INPUT" | tr -d '\r')
run "$vornfit" prepare "$csv" -o "$work/one" --classes 2 --thresholds identical --logistic \
  --columns A,B,C,D,E,F,G --title "$title"
same "$ref/INPUT" "$work/one/INPUT"
same "$ref/DATA" "$work/one/DATA"

cp -r "$work/one" "$work/j1"
cp -r "$work/one" "$work/j4"
run "$vornfit" fit "$work/one" --starts 1 --method stepit
for f in OUTPUT START console; do same "$ref/expected/$f" "$work/one/$f"; done
same "$ref/INPUT" "$work/one/INPUT.best"

run "$vornfit" fit "$work/j1" --starts 8 --seed 42 --jobs 1
run "$vornfit" fit "$work/j4" --starts 8 --seed 42 --jobs 4
for f in INPUT.best OUTPUT START console; do same "$work/j1/$f" "$work/j4/$f"; done
same <(cut -d, -f1-7 "$work/j1/starts.csv") <(cut -d, -f1-7 "$work/j4/starts.csv")
[ "$(wc -l <"$work/j1/starts.csv")" = 9 ] || { echo "starts.csv has not 8 fits"; failed=1; }

mkdir "$work/vorn"
cp "$work/j4/INPUT.best" "$work/vorn/INPUT"
cp "$work/j4/DATA" "$work/vorn/DATA"
(cd "$work/vorn" && "$vorn" >console) || { echo "vorn failed"; failed=1; }
for f in OUTPUT START console; do same "$work/vorn/$f" "$work/j4/$f"; done

cp -r "$work/j4" "$work/b1"
run "$vornfit" bootstrap "$work/j4" --replicates 12 --starts 2 --seed 5 --jobs 4
run "$vornfit" bootstrap "$work/b1" --replicates 12 --starts 2 --seed 5 --jobs 1
same "$work/b1/bootstrap.csv" "$work/j4/bootstrap.csv"
# The line of the fit it is of, the header and 12 replicates.
[ "$(wc -l <"$work/j4/bootstrap.csv")" = 14 ] || { echo "bootstrap.csv has not 12 replicates"; failed=1; }
# Interrupted halfway, a bootstrap leaves the directory's files as they were.
# (With job control on, the job is its own process group and takes SIGINT,
# as Ctrl-C sends it, instead of ignoring it as a script's background job.)
cp "$work/j4/bootstrap.csv" "$work/before.csv"
set -m
"$vornfit" bootstrap "$work/j4" --replicates 20000 --starts 2 >/dev/null 2>&1 &
set +m
sleep 1
kill -INT $!
wait $! && { echo "the interrupted bootstrap ended normally"; failed=1; }
same "$work/before.csv" "$work/j4/bootstrap.csv"

(cd "$work/j4" && sha256sum --quiet -c fit.sha256) || { echo "fit.sha256 is not the record of INPUT and DATA"; failed=1; }
run "$vornfit" export "$work/j4" --json -o "$work/model.json"
grep -q '"p_G2"' "$work/model.json" || { echo "no bootstrap in the JSON export"; failed=1; }
grep -q '"G2"' "$work/model.json" || { echo "no G2 in the JSON export"; failed=1; }
run "$vornfit" export "$work/j4" --csv
[ -f "$work/j4/tables/thresholds.csv" ] || { echo "no thresholds table"; failed=1; }
run "$vornfit" plot "$work/j4" -o "$work/report.html"
exit $failed
