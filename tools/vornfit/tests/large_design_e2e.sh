#!/usr/bin/env bash
# Designs beyond the engine's tables, end to end, made here with a fixed
# seed. 40 raters of 3 categories (3^40 possible patterns): prepare writes
# patterns.csv and an INPUT that vorn refuses with its own message; fit
# takes it by the gradient fitter and refuses the engine's search; export
# and plot read the fit. 5 raters of 6 categories with more distinct
# patterns than the engine's 1000 cells: fit takes them too.
#   large_design_e2e.sh <vornfit binary> <vorn binary>
set -u
vornfit=$1
vorn=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

expect() {  # expect <what> <expected> <actual>
  [ "$2" = "$3" ] || { printf '%s:\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"; failed=1; }
}
cd "$work"
awk 'BEGIN { srand(7); printf "R1"; for (i = 2; i <= 40; i++) printf ",R%d", i; print ""
  for (n = 0; n < 300; n++) { c = rand() < 0.5 ? -1 : 1
    for (i = 1; i <= 40; i++) { z = c + (rand() + rand() + rand() - 1.5) * 1.6
      printf "%s%d", (i > 1 ? "," : ""), (z < -0.6 ? 1 : z < 0.6 ? 2 : 3) }
    print "" } }' >panel.csv

expect "prepare" "panel.csv: 300 cases, 40 raters, 3 categories, 300 distinct patterns
wrote p/patterns.csv (patterns beyond vorn's capacities) and p/INPUT (per-rater, 2 classes, 124 parameters)" \
  "$("$vornfit" prepare panel.csv -o p --classes 2 2>&1)"

mkdir v && cp p/INPUT v/INPUT && cp p/patterns.csv v/DATA
(cd v && "$vorn" >console 2>stderr)
expect "vorn on the INPUT" "vorn: INPUT, line 6 (channel 5): NITEM = 40 is outside 1 to 30" "$(cat v/stderr)"

expect "fit by the engine's search" \
  "vornfit: p/patterns.csv: the engine's search cannot fit these patterns (a rating is missing, or its tables do not hold them); fit with --method lbfgs" \
  "$("$vornfit" fit p --starts 1 --method stepit 2>&1)"

fit=$("$vornfit" fit p --starts 3 --jobs 2 2>&1) || { echo "fit failed: $fit"; exit 1; }
# 2 classes of 40 raters: 124 parameters less the 3 free scales; the
# degrees of freedom, 3^40 - 1 - 121, pass what a double holds exactly.
expect "fit's best line" "best: start 1, LL -8564.63, 121 parameters, df 1.215767e+19" \
  "$(echo "$fit" | sed -n 's/^\(best: start [0-9]*, LL [-0-9.]*\), G2 [0-9.]*, \(.*\), BIC.*/\1, \2/p')"
expect "fit's summary" "3 converged, 3 proper" "$(echo "$fit" | sed -n '1s/.*), \(.* proper\);.*/\1/p')"
[ -f p/OUTPUT ] && { echo "an engine run was made"; failed=1; }

"$vornfit" export p --csv >/dev/null 2>&1 || { echo "export failed"; failed=1; }
expect "cases exported" 301 "$(wc -l <p/tables/cases.csv)"
"$vornfit" plot p -o p/page.html >/dev/null 2>&1 || { echo "plot failed"; failed=1; }
expect "threshold rows drawn" 40 "$(grep -o 'class="rater-row"' p/page.html | wc -l)"
awk 'BEGIN { srand(3); print "A,B,C,D,E"
  for (n = 0; n < 2000; n++) { c = rand() * 3 - 1.5
    for (i = 1; i <= 5; i++) { z = c + (rand() + rand() - 1) * 3; v = int(z + 3.5); v = v < 1 ? 1 : v > 6 ? 6 : v
      printf "%s%d", (i > 1 ? "," : ""), v }
    print "" } }' >scale.csv
expect "prepare of 5 raters" "wrote s/patterns.csv (patterns beyond vorn's capacities) and s/INPUT (per-rater, 2 classes, 34 parameters)" \
  "$("$vornfit" prepare scale.csv -o s --classes 2 2>&1 | sed -n 2p)"
expect "distinct patterns" 1 "$(awk 'END { print (NR - 1 > 1000) }' s/patterns.csv)"
expect "fit of 5 raters" "2 converged, 2 proper" \
  "$("$vornfit" fit s --starts 2 2>&1 | sed -n '1s/.*), \(.* proper\);.*/\1/p')"
exit $failed
