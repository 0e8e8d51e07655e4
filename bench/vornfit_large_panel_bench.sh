#!/usr/bin/env bash
# The whole fit command on a large panel (200 raters x 5,000 cases, 2
# classes, 20% missing; bench/data/make_panel_csv.py) with --starts 1 on 1
# and on 4 threads: its wall time beside the time of the fit and its
# analysis that the command reports, and the peak memory. Read them as
# ratios within one run, the machine being shared.
#   vornfit_large_panel_bench.sh <vornfit binary> [raters] [cases] [categories]
set -euo pipefail
vornfit=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/data/make_panel_csv.py" "$work/panel.csv" "${2:-200}" "${3:-5000}" "${4:-5}"
"$vornfit" prepare "$work/panel.csv" -o "$work/panel" --classes 2 --columns "$(head -1 "$work/panel.csv")" >/dev/null 2>&1
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for jobs in 1 4; do
  /usr/bin/time -f "%e %M" -o "$work/time" "$vornfit" fit "$work/panel" --starts 1 --jobs "$jobs" >"$work/out" 2>&1
  read -r wall peak <"$work/time"
  echo "fit --starts 1 -j $jobs: $wall s whole command, $((peak / 1024)) MB; $(head -1 "$work/out" | sed 's/, 1 converged.*//')"
done
/usr/bin/time -f "%e %M" -o "$work/time" "$vornfit" export "$work/panel" --json -o "$work/fit.json" >/dev/null 2>&1
read -r wall peak <"$work/time"
echo "export --json: $wall s, $((peak / 1024)) MB"
