#!/usr/bin/env bash
# Renders the plot page of a fitted model in headless chromium and checks
# that every figure is drawn: a probe script added to a copy of the page
# measures each figure and its shapes as laid out by the browser, and the
# DOM dumped after loading must show non-empty geometry and the expected
# number of shapes. Skips (status 77) when chromium is not installed.
#   plot_browser_test.sh <vornfit binary> <dichotomised carcinoma CSV>
set -u
vornfit=$1
csv=$2
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "SKIPPED: chromium is not on PATH; install Debian's chromium to run the browser test"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vornfit" prepare "$csv" -o "$work/fit" --classes 2 --thresholds identical --equal-error \
  --columns A,B,C,D,E,F,G --levels neg,pos >/dev/null || exit 1
"$vornfit" fit "$work/fit" --starts 2 >/dev/null || exit 1
"$vornfit" plot "$work/fit" -o "$work/report.html" >/dev/null || exit 1

# For each figure: its laid-out width and height, and per kind of shape the
# number drawn with a non-empty box.
cat >"$work/probe.js" <<'JS'
window.addEventListener("load", () => {
  const lines = [];
  for (const svg of document.querySelectorAll("svg")) {
    const box = svg.getBoundingClientRect();
    const counts = {};
    for (const kind of ["circle", "polyline", "line", "text", "rect"]) {
      counts[kind] = [...svg.querySelectorAll(kind)].filter(e => {
        const b = e.getBBox();
        return b.width > 0 || b.height > 0;
      }).length;
    }
    lines.push([svg.id, Math.round(box.width), Math.round(box.height),
                counts.circle, counts.polyline, counts.line, counts.text, counts.rect].join(" "));
  }
  // Class labels whose boxes meet.
  const boxes = [...document.querySelectorAll(".class-label")].map(e => e.getBoundingClientRect());
  let overlaps = 0;
  for (let a = 0; a < boxes.length; a++)
    for (let b = a + 1; b < boxes.length; b++)
      if (boxes[a].left < boxes[b].right && boxes[b].left < boxes[a].right &&
          boxes[a].top < boxes[b].bottom && boxes[b].top < boxes[a].bottom) overlaps++;
  lines.push(["labels", boxes.length, overlaps].join(" "));
  const pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = "\n" + lines.join("\n") + "\n";
  document.body.appendChild(pre);
});
JS
sed 's#</body>#<script src="probe.js"></script></body>#' "$work/report.html" >"$work/probe.html"

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=5000 --dump-dom "file://$work/probe.html" \
  >"$work/dom.html" 2>"$work/browser.log"
measured=$(sed -n '/<pre id="probe">/,/<\/pre>/p' "$work/dom.html" | grep -E '^[a-z]+ ')
[ -n "$measured" ] || { echo "the page was not rendered:"; tail -5 "$work/browser.log"; exit 1; }
echo "$measured"

# figure, least circles, least polylines: 2 classes; 7 raters x 1 threshold;
# 7 raters x 2 curves;
# every observed pattern of the 128-cell table; a residual cell for each of
# the 21 pairs of raters.
observed=$(awk '{for (i = 1; i <= NF; i++) if ($i + 0 > 0) n++} END {print n}' "$work/fit/DATA")
failed=0
check() {  # check <figure> <circles> <polylines> [<rectangles>]
  read -r id width height circles polylines lines texts rects <<<"$(grep "^$1 " <<<"$measured")"
  if [ -z "${id:-}" ] || [ "$width" -le 0 ] || [ "$height" -le 0 ] || [ "$circles" -ne "$2" ] ||
     [ "$polylines" -ne "$3" ] || [ "$lines" -le 0 ] || [ "$texts" -le 0 ] || [ "$rects" -ne "${4:-0}" ]; then
    echo "figure $1 is not drawn as expected (want $2 circles, $3 polylines and ${4:-0} rectangles)"
    failed=1
  fi
}
check locations 2 0
check thresholds 7 0
check curves 0 14
check frequencies "$observed" 0
check residuals 0 0 21
# The panel design: a marker at each of the 7 sizes on the best and the average line.
check panel 14 2
# Response probabilities: a bar segment per class, rater and category with any
# probability, and the legend's swatch of each category.
read -r id width height _ _ _ _ rects <<<"$(grep "^responses " <<<"$measured")"
if [ -z "${id:-}" ] || [ "$width" -le 0 ] || [ "$rects" -lt 2 ] || [ "$rects" -gt $((2 * 7 * 2 + 2)) ]; then
  echo "figure responses is not drawn as expected"
  failed=1
fi
read -r _ labels overlaps <<<"$(grep '^labels ' <<<"$measured")"
if [ "${labels:-0}" -ne 2 ] || [ "${overlaps:-1}" -ne 0 ]; then
  echo "class labels: ${labels:-none} drawn, ${overlaps:-?} pairs overlap"
  failed=1
fi
exit $failed
