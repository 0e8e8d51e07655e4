#!/usr/bin/env bash
# Stages the R package in OUT/vorn with the engine's and vornfit's sources,
# its generated files (Rcpp exports, help pages, NAMESPACE, the carcinoma
# data set) and a Makevars that lists every source. The Makefile installs
# it from there, so that the objects stay beside their sources, and then
# builds the tarball from it: R CMD build installs a copy for the vignette
# whose objects are then up to date (Makevars.in keeps those of the top of
# src/ from its cleaning), and .Rbuildignore keeps them out of the tarball.
#   r-package/build.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$(mkdir -p "$1" && cd "$1" && pwd)
pkg=$out/vorn

rm -rf "$pkg"
mkdir -p "$pkg"
(cd "$here" && tar cf - --exclude=build.sh --exclude=Makevars.in .) | (cd "$pkg" && tar xf -)

# The engine and vornfit keep their include layouts ("state/run_state.h",
# "model/rating_model.h"). Of vornfit, the core as one process: in R the
# process is the only rank, and the command line is not the package's.
for dir in records state model stepit report run; do
  mkdir -p "$pkg/src/vorn/$dir"
  cp "$root/src/$dir"/*.h "$pkg/src/vorn/$dir/"
  cp "$root/src/$dir"/*.cpp "$pkg/src/vorn/$dir/" 2>/dev/null || true
done
rm -f "$pkg/src/vorn/run/main.cpp"
for f in $("$root/tools/vornfit/core_sources.sh" h) $("$root/tools/vornfit/core_sources.sh" cpp); do
  rel=${f#"$root/tools/vornfit/src/"}
  mkdir -p "$pkg/src/vornfit/$(dirname "$rel")"
  cp "$f" "$pkg/src/vornfit/$rel"
done

mkdir -p "$pkg/inst/extdata/carcinoma" "$pkg/data"
cp "$root/examples/carcinoma/INPUT" "$root/examples/carcinoma/DATA" "$pkg/inst/extdata/carcinoma/"
Rscript --vanilla -e "carcinoma <- utils::read.csv('$root/examples/carcinoma.csv'); save(carcinoma, file = '$pkg/data/carcinoma.rda', compress = 'xz')"
# The NAMESPACE first: Rcpp registers the routines when it has useDynLib.
Rscript --vanilla -e "roxygen2::roxygenise('$pkg', load_code = roxygen2::load_source)" >/dev/null
Rscript --vanilla -e "Rcpp::compileAttributes('$pkg')" >/dev/null
# make -j starts the objects in their order: the two slowest compiles (Eigen's
# decompositions) first, so that no core waits for them at the end.
all=$(cd "$pkg/src" && find . -name '*.cpp' | sed 's|^\./\([^/]*\)$|glue/\1|; s|^\./||; s|\.cpp$|.o|' | LC_ALL=C sort)
slowest=$(grep -xF -e vornfit/model/identification.o -e vornfit/inference/standard_errors.o <<<"$all" || true)
objects=$(printf '%s\n' $slowest $all | awk '!seen[$0]++' | tr '\n' ' ')
sed "s|@OBJECTS@|$objects|" "$here/src/Makevars.in" > "$pkg/src/Makevars"
