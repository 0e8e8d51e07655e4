#!/usr/bin/env bash
# Speed of the parallel fits: 64 starts of the carcinoma 3-class model
# (thresholds per rater, 41 parameters) with 1, 2, 4, ... threads and with
# one per core; prints fits per second and the speed-up over one thread.
#   vornfit_bench.sh <vornfit binary> [carcinoma.csv] [starts]
set -euo pipefail
vornfit=$1
here=$(cd "$(dirname "$0")" && pwd)
csv=${2:-$here/../examples/carcinoma.csv}
starts=${3:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/carc3" --classes 3 --columns A,B,C,D,E,F,G >/dev/null
cores=$(nproc)
threads=()
for ((j = 1; j < cores; j *= 2)); do threads+=("$j"); done
threads+=("$cores")

# Other work on the machine takes cores from the fits: the load is shown.
echo "$starts fits per run, $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %10s %10s %9s\n' threads seconds fits/s speed-up
base=""
for j in "${threads[@]}"; do
  start=$(date +%s.%N)
  "$vornfit" fit "$work/carc3" --starts "$starts" --jobs "$j" >/dev/null
  end=$(date +%s.%N)
  seconds=$(echo "$end - $start" | bc -l)
  [ -n "$base" ] || base=$seconds
  printf '%8d %10.3f %10.1f %9.2f\n' "$j" "$seconds" "$(echo "$starts / $seconds" | bc -l)" \
    "$(echo "$base / $seconds" | bc -l)"
done
