#!/usr/bin/env bash
# Runs one end-to-end case: copies the case's INPUT, DATA and START into a
# scratch directory, runs the program there and compares every expected file
# (OUTPUT, START, console, stderr, status) byte for byte. expected/absent, when
# present, names files the run must not leave behind (a refused run writes no
# report).
#   run_case.sh <vorn binary> <case directory>
set -u
bin=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in INPUT DATA START; do
  [ -f "$case_dir/$f" ] && cp "$case_dir/$f" "$work/"
done
(cd "$work" && "$bin" >console 2>stderr; echo $? >status)

expected="$case_dir/expected"
want_status=$(cat "$expected/status")
got_status=$(cat "$work/status")
failed=0
if [ "$want_status" = "non-zero" ]; then
  [ "$got_status" != 0 ] || { echo "status: expected non-zero, got 0"; failed=1; }
else
  [ "$got_status" = "$want_status" ] || { echo "status: expected $want_status, got $got_status"; failed=1; }
fi
for f in OUTPUT START console stderr; do
  [ -f "$expected/$f" ] || continue
  if ! cmp -s "$expected/$f" "$work/$f"; then
    echo "$f differs:"
    diff <(tr -d '\r' <"$expected/$f") <(tr -d '\r' <"$work/$f") | head -20
    cmp "$expected/$f" "$work/$f" | head -1
    failed=1
  fi
done
if [ -f "$expected/absent" ]; then
  for f in $(cat "$expected/absent"); do
    [ ! -e "$work/$f" ] || { echo "$f: should not exist after the run"; failed=1; }
  done
fi
[ $failed = 0 ] || { echo "stderr was:"; head -5 "$work/stderr"; }
exit $failed
