#!/usr/bin/env bash
# Outputs named by -o that are not regular files: standard output as -, the
# link /dev/stdout (to a pipe here) and the device /dev/null are written in
# place, never replaced by a file, and each gives what a file would hold.
#   outputs_e2e.sh <vornfit binary> <carcinoma.csv>
set -u
vornfit=$1
csv=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

"$vornfit" prepare "$csv" -o "$work/fit" --columns A,B,C,D,E,F,G >/dev/null || fail "prepare failed"
"$vornfit" fit "$work/fit" --starts 2 >/dev/null || fail "fit failed"
"$vornfit" export "$work/fit" --json -o "$work/export.json" || fail "export to a file failed"
for out in - /dev/stdout; do
  "$vornfit" export "$work/fit" --json -o "$out" | cat >"$work/piped.json"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "export -o $out failed"
  cmp -s "$work/export.json" "$work/piped.json" || fail "export -o $out is not what the file holds"
done
"$vornfit" plot "$work/fit" -o - | cat >"$work/plot.html"
[ "$(head -c 15 "$work/plot.html")" = "<!DOCTYPE html>" ] || fail "plot -o - wrote no page"
grep -q '^wrote' "$work/plot.html" && fail "plot -o - said it wrote -"
[ -c /dev/null ] || fail "/dev/null is not a device before the test"
out=$("$vornfit" export "$work/fit" --json -o /dev/null 2>&1) || fail "export -o /dev/null failed: $out"
[ -z "$out" ] || fail "export -o /dev/null printed: $out"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
exit 0
