#!/usr/bin/env bash
# Peak memory (maximum resident set) and wall time of vornfit compare on
# carcinoma (every threshold model and measurement error, 1 to 4 classes)
# with one thread and with 15, as GNU time reports them.
#   vornfit_compare_memory_bench.sh <vornfit binary> [carcinoma.csv]
set -euo pipefail
vornfit=$1
here=$(cd "$(dirname "$0")" && pwd)
csv=${2:-$here/../examples/carcinoma.csv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for jobs in 1 15; do
  /usr/bin/time -f "compare --jobs $jobs: %e s, peak memory %M KB" "$vornfit" compare "$csv" --columns A,B,C,D,E,F,G \
    --thresholds all --errors all --jobs "$jobs" -o "$work/compare.csv" >/dev/null 2>"$work/time"
  tail -1 "$work/time"
done
