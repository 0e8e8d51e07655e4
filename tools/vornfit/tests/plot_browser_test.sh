#!/usr/bin/env bash
# Renders the plot page of a fitted model and compare's page of a grid of 8
# models in headless chromium and checks that every figure is drawn: a probe
# script added to a copy of each page measures each figure and its shapes as
# laid out by the browser, and the DOM dumped after loading must show
# non-empty geometry and the expected number of shapes, and labels that
# overlap nothing. Skips (status 77) when chromium is not installed.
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

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
# render <page> <probe script>: the lines the probe wrote into the page.
render() {
  sed "s#</body>#<script src=\"$2\"></script></body>#" "$work/$1" >"$work/probe.html"
  timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=5000 --dump-dom "file://$work/probe.html" \
    >"$work/dom.html" 2>"$work/browser.log"
  sed -n '/<pre id="probe">/,/<\/pre>/p' "$work/dom.html" | grep -E '^[a-z-]+ '
}
measured=$(render report.html probe.js)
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

# compare's page of 8 models (per-rater and identical thresholds, free and
# equal error, normal and logistic ogives) of 1 to 3 classes, each step
# tested: a p-value label on each of the 16 points above 1 class, in the
# differences from the lowest BIC.
"$vornfit" compare "$csv" --columns A,B,C,D,E,F,G --levels neg,pos --classes 1-3 --thresholds per-rater,identical \
  --errors all --ogives all --starts 2 --blrt 4 --blrt-starts 1 -o "$work/compare.csv" --plot "$work/compare.html" \
  >/dev/null || exit 1
# Per figure: the lines drawn, their colours, the p-value labels, those whose
# colour is no line's, the pairs of a label and another label, a point or
# any other text of the figure whose boxes meet, and the axis numbers in
# exponent form.
cat >"$work/compare_probe.js" <<'JS'
window.addEventListener("load", () => {
  const lines = [];
  const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  for (const svg of document.querySelectorAll("svg")) {
    const curves = [...svg.querySelectorAll("polyline.curve")].filter(e => e.getBBox().width > 0);
    const colours = new Set(curves.map(e => e.getAttribute("stroke")));
    const labels = [...svg.querySelectorAll(".p-label")];
    const strays = labels.filter(e => !colours.has(e.getAttribute("fill"))).length;
    const boxes = labels.map(e => e.getBoundingClientRect());
    const others = [...svg.querySelectorAll("text:not(.p-label), circle")].map(e => e.getBoundingClientRect());
    let overlaps = 0;
    boxes.forEach((a, i) => {
      overlaps += boxes.slice(i + 1).filter(b => meet(a, b)).length + others.filter(b => meet(a, b)).length;
    });
    const exponents = [...svg.querySelectorAll(".tick")].filter(e => /\de[+-]?\d/.test(e.textContent)).length;
    lines.push([svg.id, curves.length, colours.size, labels.length, strays, overlaps, exponents].join(" "));
  }
  const pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = "\n" + lines.join("\n") + "\n";
  document.body.appendChild(pre);
});
JS
measured=$(render compare.html compare_probe.js)
[ -n "$measured" ] || { echo "the compare page was not rendered:"; tail -5 "$work/browser.log"; exit 1; }
echo "$measured"
compared() {  # compared <figure> <labels>
  read -r id curves colours labels strays overlaps exponents <<<"$(grep "^$1 " <<<"$measured")"
  if [ -z "${id:-}" ] || [ "$curves" -ne 8 ] || [ "$colours" -ne 8 ] || [ "$labels" -ne "$2" ] ||
     [ "$strays" -ne 0 ] || [ "$overlaps" -ne 0 ] || [ "$exponents" -ne 0 ]; then
    echo "figure $1: ${curves:-no} lines in ${colours:-no} colours, ${labels:-no} p-value labels (want $2)," \
      "${strays:-?} in no line's colour, ${overlaps:-?} overlaps, ${exponents:-?} axis numbers with an exponent"
    failed=1
  fi
}
compared bic 0
compared bic-differences 16
exit $failed
