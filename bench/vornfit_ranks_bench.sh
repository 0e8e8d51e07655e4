#!/usr/bin/env bash
# The parametric bootstrap over MPI ranks: the carcinoma 3-class fit
# (thresholds per rater, 41 parameters), B replicates of K starts each, on
# 1, 2, 4 and 8 workers, each count as ranks x threads in every split
# (mpirun --bind-to none: by default it binds a rank to one core, which its
# threads would share). Prints the seconds, fits per second and speed-up
# over 1 x 1 of each, and the communication overhead per replicate of N
# ranks: what they take beyond N independent processes of 1 thread that
# each bootstrap B / N replicates, divided by B. Every run must write the
# bootstrap.csv of the first.
#   vornfit_ranks_bench.sh <vornfit binary> [replicates] [starts] [carcinoma.csv]
set -euo pipefail
vornfit=$(realpath "$1")
replicates=${2:-200}
starts=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
csv=${4:-$here/../examples/carcinoma.csv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/carc3" --classes 3 --columns A,B,C,D,E,F,G >/dev/null
"$vornfit" fit "$work/carc3" --starts 16 >/dev/null
fits=$((replicates * starts))
echo "$replicates replicates x $starts starts = $fits fits, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A seconds
run() {  # run <ranks> <threads>: seconds of the bootstrap
  local ranks=$1 threads=$2 dir=$work/r$1t$2 start end
  cp -r "$work/carc3" "$dir"
  start=$(date +%s.%N)
  mpirun --allow-run-as-root --oversubscribe --bind-to none -np "$ranks" \
    "$vornfit" bootstrap "$dir" --replicates "$replicates" --starts "$starts" --jobs "$threads" >/dev/null
  end=$(date +%s.%N)
  cmp -s "$work/r1t1/bootstrap.csv" "$dir/bootstrap.csv" || { echo "r${ranks}t$threads: bootstrap.csv differs"; exit 1; }
  seconds[$ranks,$threads]=$(echo "$end - $start" | bc -l)
}

printf '%8s %8s %10s %10s %9s\n' ranks threads seconds fits/s speed-up
for n in 1 2 4 8; do
  for ((r = 1; r <= n; r *= 2)); do
    t=$((n / r))
    run "$r" "$t"
    s=${seconds[$r,$t]}
    printf '%8d %8d %10.3f %10.1f %9.2f\n' "$r" "$t" "$s" "$(echo "$fits / $s" | bc -l)" \
      "$(echo "${seconds[1,1]} / $s" | bc -l)"
  done
done
# N processes side by side, each alone with its share of the replicates.
apart() {  # apart <processes>: seconds
  local n=$1 start end k
  for ((k = 0; k < n; ++k)); do cp -r "$work/carc3" "$work/apart$n.$k"; done
  start=$(date +%s.%N)
  for ((k = 0; k < n; ++k)); do
    "$vornfit" bootstrap "$work/apart$n.$k" --replicates $((replicates / n)) --starts "$starts" --jobs 1 >/dev/null &
  done
  wait
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
echo "communication overhead per replicate (N ranks of 1 thread against N processes apart):"
printf '%8s %12s %12s %14s\n' ranks ranks_s apart_s ms/replicate
for n in 2 4 8; do
  a=$(apart "$n")
  printf '%8d %12.3f %12.3f %14.2f\n' "$n" "${seconds[$n,1]}" "$a" "$(echo "(${seconds[$n,1]} - $a) * 1000 / $replicates" | bc -l)"
done
