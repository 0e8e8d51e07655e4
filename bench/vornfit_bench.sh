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
source "$here/thread_scaling.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/carc3" --classes 3 --columns A,B,C,D,E,F,G >/dev/null
cores=$(nproc)
threads=()
for ((j = 1; j < cores; j *= 2)); do threads+=("$j"); done
threads+=("$cores")

# Other work on the machine takes cores from the fits: the load is shown.
echo "$starts fits per run, $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
thread_scaling "$starts" "${threads[@]}" -- "$vornfit" fit "$work/carc3" --starts "$starts" --jobs {}
