#!/usr/bin/env bash
# A frequency table fits as the cases it counts: the carcinoma ratings and
# their table of distinct patterns with a count each (in the order the
# patterns first occur, and a row of no case) give the same fit, byte for
# byte in every exported table but the design's (which names the file),
# and each row of the table's cases is classified as every case of its
# pattern, with the count of those cases as its weight.
#   weights_e2e.sh <vornfit binary> <carcinoma.csv>
set -u
vornfit=$1
carcinoma=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  "$@" >"$work/out.txt" 2>&1 || { echo "failed: $*"; cat "$work/out.txt"; exit 1; }
}
awk -F, 'NR == 1 { print "A,B,C,D,E,F,G,n"; next }
         { p = $2; for (i = 3; i <= 8; i++) p = p "," $i; if (!(p in n)) order[++k] = p; n[p]++ }
         END { for (i = 1; i <= k; i++) { print order[i] "," n[order[i]]; if (i == 3) print "5,5,5,5,5,5,1,0" } }' \
  "$carcinoma" >"$work/table.csv"
run "$vornfit" prepare "$carcinoma" -o "$work/cases" --classes 2 --id No
run "$vornfit" prepare "$work/table.csv" -o "$work/table" --classes 2 --weights n
for d in cases table; do
  run "$vornfit" fit "$work/$d" --starts 4 --jobs 1
  run "$vornfit" export "$work/$d" --csv
done
failed=0
for f in "$work"/cases/tables/*.csv; do
  name=$(basename "$f")
  [ "$name" = design.csv ] || [ "$name" = cases.csv ] || cmp -s "$f" "$work/table/tables/$name" || {
    echo "tables/$name differs:"; diff "$f" "$work/table/tables/$name" | head -10; failed=1
  }
done
# cases.csv of the cases: line,id,A..G,classification...; of the table:
# line,weight,A..G,classification...
awk -F, 'FNR == 1 { next }
         FILENAME == ARGV[1] { p = $3; rest = ""
                               for (i = 4; i <= 9; i++) p = p "," $i
                               for (i = 10; i <= NF; i++) rest = rest "," $i
                               if (p in class && class[p] != rest) { print "cases of " p " classified apart"; bad = 1 }
                               class[p] = rest; count[p]++; next }
         { p = $3; rest = ""
           for (i = 4; i <= 9; i++) p = p "," $i
           for (i = 10; i <= NF; i++) rest = rest "," $i
           rows++
           if ($2 == 0) { zero++; next }
           if (class[p] != rest) { print "row " $1 " (" p "): " rest " against the cases'\'' " class[p]; bad = 1 }
           if (count[p] != $2) { print "row " $1 " (" p "): weight " $2 " for " count[p] " cases"; bad = 1 }
           delete count[p] }
         END { for (p in count) { print "no row of the table for " p; bad = 1 }
               if (rows != 78 || zero != 1) { print rows " rows, " zero " of no case; expected 78 and 1"; bad = 1 }
               exit bad }' "$work/cases/tables/cases.csv" "$work/table/tables/cases.csv" || failed=1
exit $failed
