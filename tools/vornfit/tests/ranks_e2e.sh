#!/usr/bin/env bash
# vornfit under mpirun: 4 ranks of 1 thread write the files that one
# process of 2 threads writes with the same seed, byte for byte:
#   - bootstrap.csv, and the JSON export that reads it;
#   - fit by the engine's search: INPUT.best, OUTPUT, START, console, and
#     starts.csv apart from its timing column;
#   - a compare grid with the BLRT, whose replicates are drawn from the
#     grid's winners: compare.csv and the table printed.
#   - with covariates of class membership (carcinoma_age.csv): the fit's
#     files and lines, bootstrap.csv, and compare's table and compare.csv
#     with their BLRT.
# A rank that meets an error alone ends the job, and rank 0 says which.
#   ranks_e2e.sh <vornfit binary> <carcinoma.csv> <carcinoma_age.csv>
set -u
vornfit=$(realpath "$1")
csv=$(realpath "$2")
age_csv=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
ranks=(mpirun --allow-run-as-root --oversubscribe -np 4)

same() {  # same <expected> <actual>
  cmp -s "$1" "$2" || { echo "differs: $2 (expected $1)"; diff "$1" "$2" | head -5; failed=1; }
}
run() {
  "$@" >"$work/out.txt" 2>&1 || { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
}

run "$vornfit" prepare "$csv" -o "$work/one" --classes 2 --columns A,B,C,D,E,F,G
run "$vornfit" fit "$work/one" --starts 4
cp -r "$work/one" "$work/four"

run "$vornfit" bootstrap "$work/one" --replicates 16 --starts 2 --seed 5 --jobs 2
run "${ranks[@]}" "$vornfit" bootstrap "$work/four" --replicates 16 --starts 2 --seed 5 --jobs 1
same "$work/one/bootstrap.csv" "$work/four/bootstrap.csv"
run "$vornfit" export "$work/one" --json -o "$work/one.json"
run "$vornfit" export "$work/four" --json -o "$work/four.json"
same "$work/one.json" "$work/four.json"

run "$vornfit" fit "$work/one" --starts 12 --seed 7 --method stepit --jobs 2
run "${ranks[@]}" "$vornfit" fit "$work/four" --starts 12 --seed 7 --method stepit --jobs 1
for f in INPUT.best OUTPUT START console; do same "$work/one/$f" "$work/four/$f"; done
same <(cut -d, -f1-8 "$work/one/starts.csv") <(cut -d, -f1-8 "$work/four/starts.csv")

grid=(compare "$csv" --columns A,B,C,D,E,F,G --classes 1-3 --thresholds bias --starts 2 --blrt 4 --blrt-starts 2)
(cd "$work/one" && "$vornfit" "${grid[@]}" --jobs 2 >table.txt 2>&1) || { echo "compare failed"; exit 1; }
(cd "$work/four" && "${ranks[@]}" "$vornfit" "${grid[@]}" --jobs 1 >table.txt 2>&1) || { echo "compare under mpirun failed"; exit 1; }
grep -q "BLRT p" "$work/one/table.txt" || { echo "no BLRT in the table"; failed=1; }
for f in compare.csv table.txt; do same "$work/one/$f" "$work/four/$f"; done

run "$vornfit" prepare "$age_csv" -o "$work/one_age" --classes 2 --columns A,B,C,D,E,F,G --covariates age,sex
cp -r "$work/one_age" "$work/four_age"
"$vornfit" fit "$work/one_age" --starts 6 --jobs 2 >"$work/one_age.txt" 2>&1 || { echo "fit with covariates failed"; exit 1; }
"${ranks[@]}" "$vornfit" fit "$work/four_age" --starts 6 --jobs 1 >"$work/four_age.txt" 2>&1 ||
  { echo "fit with covariates under mpirun failed"; exit 1; }
same "$work/one_age.txt" "$work/four_age.txt"
for f in INPUT.best estimate.json; do same "$work/one_age/$f" "$work/four_age/$f"; done
run "$vornfit" bootstrap "$work/one_age" --replicates 8 --starts 2 --seed 5 --jobs 2
run "${ranks[@]}" "$vornfit" bootstrap "$work/four_age" --replicates 8 --starts 2 --seed 5 --jobs 1
same "$work/one_age/bootstrap.csv" "$work/four_age/bootstrap.csv"
with=(compare "$age_csv" --columns A,B,C,D,E,F,G --covariates age,sex --classes 1-2 --thresholds bias --starts 2 --blrt 4)
(cd "$work/one_age" && "$vornfit" "${with[@]}" --jobs 2 >table.txt 2>&1) || { echo "compare --covariates failed"; exit 1; }
(cd "$work/four_age" && "${ranks[@]}" "$vornfit" "${with[@]}" --jobs 1 >table.txt 2>&1) ||
  { echo "compare --covariates under mpirun failed"; exit 1; }
for f in compare.csv table.txt; do same "$work/one_age/$f" "$work/four_age/$f"; done

alone=$(cd "$work" && "${ranks[@]}" sh -c '[ "$OMPI_COMM_WORLD_RANK" = 2 ] && cd /; exec "$0" bootstrap one -B 2' "$vornfit" 2>&1 >/dev/null)
[ "$(head -n 1 <<<"$alone")" = "vornfit: rank 2: one/bootstrap.csv: cannot be written: No such file or directory" ] ||
  { echo "the error of one rank was said as:"; echo "$alone"; failed=1; }

# A failure of the gathering rank (a journal that is a link, which it
# neither follows nor replaces) ends every rank with status 1 and the one
# message, not with MPI_Abort: the other ranks end their work and learn of it.
cp -r "$work/one" "$work/journal"
rm -f "$work/journal/bootstrap.partial.csv"
ln -s "$work/nowhere/journal" "$work/journal/bootstrap.partial.csv"
"${ranks[@]}" "$vornfit" bootstrap "$work/journal" -B 8 --starts 2 --jobs 1 >/dev/null 2>"$work/gathering.txt"
status=$?
[ "$status" = 1 ] && [ "$(head -n 1 "$work/gathering.txt")" = \
  "vornfit: $work/journal/bootstrap.partial.csv: cannot be written: it is a symbolic link, which vornfit neither follows nor replaces in a directory it writes; remove it" ] &&
  ! grep -q MPI_ABORT "$work/gathering.txt" ||
  { echo "a failure of the gathering ended with status $status:"; cat "$work/gathering.txt"; failed=1; }
exit $failed
