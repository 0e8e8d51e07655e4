#!/usr/bin/env bash
# The whole fit command on carcinoma with 3 classes (thresholds per rater):
# --starts 1, and --starts 64 on one thread by the gradient fitter and by
# the engine's search, with the ratio. Each figure is the best of `runs`
# wall times; read them as ratios within one run, the machine being shared.
#   vornfit_fit_bench.sh <vornfit binary> [carcinoma.csv] [runs]
set -euo pipefail
vornfit=$1
here=$(cd "$(dirname "$0")" && pwd)
csv=${2:-$here/../examples/carcinoma.csv}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$vornfit" prepare "$csv" -o "$work/carc3" --classes 3 --columns A,B,C,D,E,F,G >/dev/null

best() {  # best wall time in seconds of `runs` runs of the command
  local b=
  for ((r = 0; r < runs; ++r)); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    b=$(echo "$t0 $t1 ${b:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  echo "$b"
}
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
one=$(best "$vornfit" fit "$work/carc3" --starts 1 --jobs 1)
lbfgs=$(best "$vornfit" fit "$work/carc3" --starts 64 --jobs 1)
stepit=$(best "$vornfit" fit "$work/carc3" --starts 64 --jobs 1 --method stepit)
echo "fit --starts 1 -j 1:                 $one s"
echo "fit --starts 64 -j 1 (lbfgs):        $lbfgs s"
echo "fit --starts 64 -j 1 --method stepit: $stepit s"
echo "stepit / lbfgs:                      $(echo "$stepit $lbfgs" | awk '{printf "%.2f", $1 / $2}')"
