#!/usr/bin/env bash
# Prints the source files of vornfit's core as one process without MPI:
# every layer of layers.txt, bottom first, with its single/ sub-folder and
# without its mpi/ one. The R package and the fuzzers build these; CMake
# reads layers.txt itself.
#   tools/vornfit/core_sources.sh [h|cpp]   (default cpp)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ext=${1:-cpp}
for layer in $(grep -E '^[a-z]' "$here/layers.txt"); do
  for f in "$here/src/$layer"/*."$ext" "$here/src/$layer/single"/*."$ext"; do
    if [ -f "$f" ]; then echo "$f"; fi
  done
done
