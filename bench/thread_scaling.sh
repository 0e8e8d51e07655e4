# Sourced by the vornfit benchmarks: times one command for each thread count
# and prints a row per count with the seconds, fits per second and the
# speed-up over the first count.
#   thread_scaling <fits> <thread counts...> -- <command, with {} for the thread count>
thread_scaling() {
  local fits=$1
  shift
  local counts=()
  while [ "$1" != -- ]; do counts+=("$1"); shift; done
  shift
  printf '%8s %10s %10s %9s\n' threads seconds fits/s speed-up
  local base="" j start end seconds
  for j in "${counts[@]}"; do
    start=$(date +%s.%N)
    "${@//\{\}/$j}" >/dev/null
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    [ -n "$base" ] || base=$seconds
    printf '%8d %10.3f %10.1f %9.2f\n' "$j" "$seconds" "$(echo "$fits / $seconds" | bc -l)" \
      "$(echo "$base / $seconds" | bc -l)"
  done
}
