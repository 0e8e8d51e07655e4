#!/usr/bin/env bash
# export --json with the analysis that fit kept (analysis.bin) against the
# same export computing it again (its line taken out of fit.sha256, as a
# directory fitted before it was kept has), on carcinoma (3 classes) and on
# a large panel (200 raters x 5,000 cases, 2 classes, 20% missing); and the
# whole fit command, by a build from before the analysis was kept when one
# is given, for what keeping it adds to the fit. Medians of 5 runs taken in
# turn, the machine being shared.
#   vornfit_stored_analysis_bench.sh <vornfit binary> [vornfit binary that keeps no analysis]
set -euo pipefail
vornfit=$1
before=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/data/make_panel_csv.py" "$work/panel.csv" 200 5000 5
"$vornfit" prepare "$work/panel.csv" -o "$work/panel" --classes 2 --columns "$(head -1 "$work/panel.csv")" >/dev/null 2>&1
"$vornfit" prepare "$here/../examples/carcinoma.csv" -o "$work/carcinoma" --classes 3 \
  --columns A,B,C,D,E,F,G >/dev/null 2>&1
seconds() { /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }
median() { sort -n | sed -n 3p; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for name in carcinoma panel; do
  dir=$work/$name
  : >"$work/fit_after" >"$work/fit_before" >"$work/kept" >"$work/again"
  for run in 1 2 3 4 5; do
    if [ -n "$before" ]; then seconds "$before" fit "$dir" --starts 1 >>"$work/fit_before"; fi
    seconds "$vornfit" fit "$dir" --starts 1 >>"$work/fit_after"
    seconds "$vornfit" export "$dir" --json -o "$work/kept.json" >>"$work/kept"
    grep -v '  analysis.bin$' "$dir/fit.sha256" >"$work/record" && cp "$work/record" "$dir/fit.sha256"
    seconds "$vornfit" export "$dir" --json -o "$work/again.json" >>"$work/again"
    cmp -s "$work/kept.json" "$work/again.json" || echo "$name: the exports differ"
  done
  line="$name: export --json $(median <"$work/kept") s with the kept analysis, $(median <"$work/again") s computing it"
  line+=" again; fit --starts 1 $(median <"$work/fit_after") s"
  [ -z "$before" ] || line+=", $(median <"$work/fit_before") s keeping none"
  echo "$line; analysis.bin $(stat -c %s "$dir/analysis.bin") bytes"
done
