#!/usr/bin/env bash
# Runs one vornfit end-to-end case: copies the case's files (all but args and
# expected/) into a scratch directory, runs vornfit there with the arguments
# in `args`, and compares stdout, stderr, the exit status and every other
# file under expected/ byte for byte with what the run left. expected/absent,
# when present, names the paths the run must have removed or not made.
#   run_case.sh <vornfit binary> <case directory>
set -u
bin=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in "$case_dir"/*; do
  name=$(basename "$f")
  [ "$name" = args ] || [ "$name" = expected ] || cp -r "$f" "$work/"
done
read -r -a args <"$case_dir/args"
(cd "$work" && "$bin" "${args[@]}" >stdout 2>stderr; echo $? >status)

failed=0
cd "$case_dir/expected"
while IFS= read -r -d '' f; do
  f=${f#./}
  if ! cmp -s "$f" "$work/$f"; then
    echo "$f differs:"
    diff "$f" "$work/$f" | head -20
    failed=1
  fi
done < <(find . -type f ! -path ./absent -print0)
if [ -f absent ]; then
  for f in $(cat absent); do
    [ ! -e "$work/$f" ] || { echo "$f: should not exist after the run"; failed=1; }
  done
fi
[ $failed = 0 ] || { echo "stderr was:"; head -5 "$work/stderr"; }
exit $failed
