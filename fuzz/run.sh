#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang (libFuzzer with the address and
# undefined-behaviour sanitizers) into build-fuzz/, replays every kept
# regression input, then runs each harness for a bounded time on a corpus
# seeded from tests/e2e, examples/ and fuzz/seeds/.
#   fuzz/run.sh [seconds per harness]      (default: $FUZZ_SECONDS, else 10)
# $FUZZ_JOBS bounds the compilers run side by side (default: one per core).
# Findings are written to build-fuzz/artifacts/<harness>/; the script fails
# when any harness reports one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-10}}
out=$root/build-fuzz
cxx=${FUZZ_CXX:-clang++}
harnesses=(layout free_reader fixed_reader run design vornfit_files vornfit_directory)
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -I"$root/src" -I"$root/fuzz"
        -I"$root/tools/vornfit/src" -I/usr/include/eigen3)
# vornfit's harness links its core, as one process without MPI
# (single_rank.cpp), and the libraries the core uses.
vornfit_libs=(-lcsv -lnlopt -lcrypto)

# An object is rebuilt when its source or any header is newer than it.
stale() {  # source object
  [ ! -f "$2" ] || [ "$1" -nt "$2" ] ||
    [ -n "$(find "$root/src" "$root/fuzz" "$root/tools/vornfit/src" -name '*.h' -newer "$2" | head -1)" ]
}
mkdir -p "$out/obj"
objects=()
running=0
core_objects=()
for src in $(find "$root/src" -name '*.cpp' ! -path '*/run/main.cpp' | sort) \
           "$root"/fuzz/{layout_work,run_input,checked_run,design}.cpp \
           $("$root/tools/vornfit/core_sources.sh"); do
  obj=$out/obj/$(echo "${src#"$root"/}" | tr / _ | sed 's/\.cpp$/.o/')
  case $src in
    "$root"/tools/*) core_objects+=("$obj") ;;
    *) objects+=("$obj") ;;
  esac
  stale "$src" "$obj" || continue
  "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
for ((; running > 0; running--)); do wait -n; done
for h in "${harnesses[@]}"; do
  extra=()
  case $h in vornfit_*) extra=("${core_objects[@]}" "${vornfit_libs[@]}") ;; esac
  "$cxx" "${common[@]}" -fsanitize=fuzzer "$root/fuzz/${h}_fuzz.cpp" "${objects[@]}" "${extra[@]}" -o "$out/${h}_fuzz"
done

# Seeds: the files of every end-to-end case and example, and the kept seeds.
seed_dir=$out/seeds
rm -rf "$seed_dir"
for h in "${harnesses[@]}"; do
  mkdir -p "$seed_dir/$h"
  if [ -d "$root/fuzz/seeds/$h" ]; then cp "$root/fuzz/seeds/$h"/* "$seed_dir/$h/"; fi
done
part() { if [ -f "$dir/$1" ]; then cat "$dir/$1"; fi; }
n=0
for dir in "$root"/tests/e2e/*/ "$root"/examples/*/; do
  [ -f "$dir/INPUT" ] || continue
  n=$((n + 1))
  { part INPUT; printf '%%%%%%%%'; part DATA; printf '%%%%%%%%'; part START; } >"$seed_dir/run/$n"
  for f in DATA START; do
    if [ -f "$dir/$f" ]; then { printf '\x0b'; cat "$dir/$f"; } >"$seed_dir/free_reader/$n.$f"; fi
  done
  { printf '\x00'; cat "$dir/INPUT"; } >"$seed_dir/fixed_reader/$n.title"
  { printf '\x09'; tail -n +3 "$dir/INPUT"; } >"$seed_dir/fixed_reader/$n.switches"
  { printf '\x8a'; tail -n +24 "$dir/INPUT"; } >"$seed_dir/fixed_reader/$n.starts"
done
# vornfit's files: every ratings CSV as integer categories and as labels, and
# the pattern files of the end-to-end cases (3 categories).
for f in "$root"/examples/*.csv "$root"/tools/vornfit/tests/fixtures/*.csv "$root"/tools/vornfit/tests/e2e/*/ratings.csv; do
  n=$((n + 1))
  { printf '\x00'; cat "$f"; } >"$seed_dir/vornfit_files/$n.csv"
  { printf '\x05'; cat "$f"; } >"$seed_dir/vornfit_files/$n.levels"
done
for f in $(find "$root/tools/vornfit/tests/e2e" -name patterns.csv); do
  n=$((n + 1))
  { printf '\x06'; cat "$f"; } >"$seed_dir/vornfit_files/$n.patterns"
done

# Each file of both fitted directories (16 each), damaged by a changed
# byte, under each of the 6 commands.
for file in $(seq 0 31); do
  for command in $(seq 0 5); do
    printf "\\x$(printf %02x "$file")\\x$(printf %02x $((command * 5 + 2)))\\x80\\x01" >"$seed_dir/vornfit_directory/$file.$command"
  done
done

# Replays of the kept regression inputs: each must now pass.
for h in "${harnesses[@]}"; do
  kept=$root/fuzz/regressions/$h
  if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
    "$out/${h}_fuzz" -runs=1 "$kept"/* >"$out/$h.replay.log" 2>&1 ||
      { echo "$h: a regression input fails again"; tail -30 "$out/$h.replay.log"; exit 1; }
    echo "$h: $(ls "$kept" | wc -l) regression inputs pass"
  fi
done

# The harnesses run side by side, each on its own corpus.
declare -A max_len=([layout]=2048 [free_reader]=8192 [fixed_reader]=8192 [run]=32768 [design]=4096 [vornfit_files]=8192 [vornfit_directory]=4096)
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$out/corpus/$h" "$out/artifacts/$h"
  "$out/${h}_fuzz" "$out/corpus/$h" "$seed_dir/$h" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="${max_len[$h]}" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$h/" >"$out/$h.log" 2>&1 &
  pids+=($!)
done
failed=0
for k in "${!harnesses[@]}"; do
  h=${harnesses[$k]}
  if wait "${pids[$k]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$h.log" | tail -1)
    echo "$h: ${runs:-?} executions in ${seconds}s, no finding"
  else
    echo "$h: FINDING (see $out/$h.log and $out/artifacts/$h/)"
    grep -m 5 -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout' "$out/$h.log" || tail -20 "$out/$h.log"
    failed=1
  fi
done
exit $failed
