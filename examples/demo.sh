#!/usr/bin/env bash
# Runs vorn on the bundled carcinoma example in a scratch copy (the
# repository's own files are never written), shows the console trace and
# then the report, and says where the files are.
#   demo.sh <vorn binary>
set -euo pipefail
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")
cp "$here/carcinoma/INPUT" "$here/carcinoma/DATA" "$work/"
cd "$work"
echo "== vorn on the carcinoma ratings (118 slides, 7 pathologists, 5 categories, 3 latent classes)"
echo "== console"
status=0
"$bin" >console || status=$?
tr -d '\r' <console >console.txt
lines=$(wc -l <console.txt)
if [ "$lines" -gt 70 ]; then
  head -n 10 console.txt
  echo "   ... ($((lines - 60)) progress lines, the whole trace is in console.txt) ..."
  tail -n 50 console.txt
else
  cat console.txt
fi
echo
echo "== report (OUTPUT)"
tr -d '\r' <OUTPUT
echo
echo -e "== the run's files are in $work: INPUT, DATA, OUTPUT (the report),\n   START (the estimates) and console.txt (the trace)"
exit $status
