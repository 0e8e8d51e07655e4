#!/usr/bin/env bash
# Speed of the parametric bootstrap: the carcinoma 3-class fit (thresholds
# per rater, 41 parameters), B replicates of K starts each, on 1 thread and
# on one per core; prints fits per second and the speed-up.
#   vornfit_bootstrap_bench.sh <vornfit binary> [replicates] [starts] [carcinoma.csv]
set -euo pipefail
vornfit=$1
replicates=${2:-500}
starts=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
csv=${4:-$here/../examples/carcinoma.csv}
source "$here/thread_scaling.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/carc3" --classes 3 --columns A,B,C,D,E,F,G >/dev/null
"$vornfit" fit "$work/carc3" --starts 16 >/dev/null
cores=$(nproc)
fits=$((replicates * starts))
echo "$replicates replicates x $starts starts = $fits fits, $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
thread_scaling "$fits" 1 "$cores" -- "$vornfit" bootstrap "$work/carc3" --replicates "$replicates" --starts "$starts" --jobs {}
