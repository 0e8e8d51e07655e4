#!/usr/bin/env bash
# Runs vorn on the bundled carcinoma example in a scratch copy (the
# repository's own files are never written), shows the console trace, cut
# down to its landmarks, then the whole report, and says where the files are.
#   demo.sh <vorn binary>
set -euo pipefail
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")
cp "$here/carcinoma/INPUT" "$here/carcinoma/DATA" "$work/"
cd "$work"

# Prints lines $1 to $2 of the trace.
show() { sed -n "$1,$2p" console.txt; }

# The trace of a converged run: the first evaluations, the end of the search
# (its count line), the error matrix reduced to its headings and warnings,
# and the final evaluation with the estimates.
show_landmarks() {
  local search_end=$1 final=$2 last=$3
  show 1 8
  echo "   ... $((search_end - 11)) more evaluations of the search ..."
  show $((search_end - 2)) "$search_end"
  if [ "$final" -gt $((search_end + 1)) ]; then
    echo "   ... the error matrix: $((final - search_end - 1)) lines of probes and printout; its headings and warnings:"
    show $((search_end + 1)) $((final - 1)) | grep '[A-Z]' | sed 's/^/      /'
    explain_error_matrix
  fi
  show "$final" "$last"
}

# The console lines that look like faults but are not.
explain_error_matrix() {
  echo "   (These are as they should be. The first character of a heading is line control, as a"
  echo "   line printer took it, and is not shown: \"IZES\" is \"SIZES\", \"ETERMINANT\" is"
  echo "   \"DETERMINANT\". The zero-matrix and determinant warnings come from the error matrix of"
  echo "   a model with flat directions: they mean that some standard errors are not to be"
  echo "   trusted, not that the fit failed.)"
}

echo "== vorn on the carcinoma ratings (118 slides, 7 pathologists, 5 categories, 3 latent classes)"
echo "== console: one line per evaluation (its number and the likelihood-ratio chi-square),"
echo "   then the search's own lines"
status=0
"$bin" >console || status=$?
tr -d '\r' <console >console.txt
last=$(wc -l <console.txt)
search_end=$(grep -n ' FUNCTION COMPUTATIONS $' console.txt | head -n 1 | cut -d: -f1 || true)
# The final evaluation is the last line in the progress-line layout (I5, 5X, F16.8).
final=$(awk 'length($0) == 26 && substr($0, 1, 5) ~ /^ *[0-9]+$/ && substr($0, 6, 5) == "     " { n = NR } END { print n + 0 }' console.txt)
if [ -n "$search_end" ] && [ "$search_end" -gt 12 ] && [ "$final" -gt "$search_end" ]; then
  show_landmarks "$search_end" "$final" "$last"
elif [ "$last" -gt 70 ]; then
  show 1 10
  echo "   ... $((last - 40)) lines ..."
  show $((last - 29)) "$last"
else
  cat console.txt
fi
echo
[ -f OUTPUT ] || { echo "== vorn ended with status $status and wrote no report; its files are in $work"; exit "$status"; }
echo "== report (OUTPUT)"
tr -d '\r' <OUTPUT
if grep -q '\*\*\*\*' OUTPUT; then
  echo "== asterisks fill a field too narrow for its value, as the report's layout prints it: the"
  echo "   Pearson chi-square of these sparse data runs past its field. The likelihood-ratio"
  echo "   chi-square beside it is the one to read; vornfit's export gives both in full."
fi
echo
echo "== the run's files are in $work:"
echo "   INPUT and DATA (copied from examples/carcinoma, whose README.md explains the fit),"
echo "   OUTPUT (the report), START (the estimates), console (the whole trace; console.txt"
echo "   without carriage returns)"
exit $status
