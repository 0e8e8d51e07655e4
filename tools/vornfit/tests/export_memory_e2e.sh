#!/usr/bin/env bash
# Many cases under a small limit of virtual memory: prepare, fit and both
# exports of 300000 cases of 16 distinct patterns run in 64 MB, less than
# the JSON document they write, so that none of them holds the cases or
# their output whole. Each export must still be complete: a row per case.
#   export_memory_e2e.sh <vornfit binary>
set -u
vornfit=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; shift; for f in "$@"; do echo "--- $f"; tail -5 "$f"; done; exit 1; }
cases=300000
limit_kb=65536

# Four binary raters who mostly agree on the case's class, from a fixed sequence.
awk -v n=$cases 'BEGIN {
  print "A,B,C,D"; x = 12345
  for (k = 0; k < n; k++) {
    s = ""
    for (i = 0; i < 4; i++) { x = (x * 1103515245 + 12345) % 2147483648; s = s (i ? "," : "") (x % 10 < 8 ? k % 2 : 1 - k % 2) + 1 }
    print s
  }
}' >"$work/ratings.csv"

(
  ulimit -v $limit_kb || exit 99
  "$vornfit" prepare "$work/ratings.csv" -o "$work/fit" --classes 2 >"$work/prepare" 2>&1 || exit 1
  "$vornfit" fit "$work/fit" --starts 2 --jobs 1 >"$work/fit_stdout" 2>&1 || exit 2
  "$vornfit" export "$work/fit" --json >"$work/export.json" 2>"$work/json_stderr" || exit 3
  "$vornfit" export "$work/fit" --csv >"$work/csv_stdout" 2>&1 || exit 4
)
status=$?
[ "$status" -eq 0 ] ||
  fail "step $status failed under $limit_kb KB" "$work/prepare" "$work/fit_stdout" "$work/json_stderr" "$work/csv_stdout"
[ "$(head -1 "$work/prepare")" = "$work/ratings.csv: $cases cases, 4 raters, 2 categories, 16 distinct patterns" ] ||
  fail "not the cases asked for" "$work/prepare"
[ ! -s "$work/json_stderr" ] || fail "export --json wrote to standard error" "$work/json_stderr"

size=$(stat -c %s "$work/export.json")
[ "$size" -gt $((limit_kb * 1024)) ] || fail "the document ($size bytes) is not larger than the limit"
[ "$(grep -c '^      "line": ' "$work/export.json")" -eq $cases ] || fail "the document does not hold every case"
tail -c 12 "$work/export.json" | cmp -s - <(printf '    }\n  ]\n}\n') || fail "the document does not end with its cases" "$work/export.json"
[ "$(wc -l <"$work/fit/tables/cases.csv")" -eq $((cases + 1)) ] || fail "tables/cases.csv does not hold every case"
[ "$(tail -1 "$work/fit/tables/cases.csv" | cut -d, -f1)" -eq $((cases + 1)) ] ||
  fail "tables/cases.csv does not end with the last case" "$work/fit/tables/cases.csv"
exit 0
