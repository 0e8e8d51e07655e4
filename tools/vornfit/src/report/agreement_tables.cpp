/*
 * Writes the report's HTML on raters, agreement and panel design. raters_sections joins the parts:
 * the accuracy table, the words on agreement, the table of pairs, the panel table and the chart
 * with its caption. The tables turn rater numbers, counted from 1, into names through one helper
 * that also escapes them, and values that may be absent go through another that shows a dash.
 */
#include "report/agreement_tables.h"

#include <cmath>

#include "base/number_text.h"
#include "report/panel_chart.h"
#include "report/svg.h"

namespace vornfit {
namespace {

// Takes plain numbers as well as optional ones, so an absent value and one that is NaN or infinite
// both show as an en dash.
std::string value_or_dash(const std::optional<double>& v, int decimals) {
  return v && std::isfinite(*v) ? fixed(*v, decimals) : "&#8211;";
}

// Names come from the user's data and may hold characters such as < or &, so they are escaped
// here, once, for every table.
std::string rater(const std::vector<std::string>& raters, int i) { return escaped(raters[static_cast<size_t>(i - 1)]); }

}  // namespace

std::string accuracy_table(const std::vector<RaterAccuracy>& accuracy, const std::vector<std::string>& raters) {
  // The first entry decides the heading for the whole column, so all entries must share one
  // measure. An empty list gives the heading "accuracy" over no rows.
  const bool trait = !accuracy.empty() && accuracy.front().measure == kTraitCorrelation;
  std::string rows;
  for (const RaterAccuracy& a : accuracy)
    rows += "<tr><td>" + rater(raters, a.rater) + "</td><td>" + fixed(a.value, 3) + "</td><td>" +
            value_or_dash(a.se, 3) + "</td></tr>\n";
  return "<table>\n<tr><th>rater</th><th>" + std::string(trait ? "correlation with the trait" : "accuracy") +
         "</th><th>SE</th></tr>\n" + rows + "</table>\n";
}

std::string pairs_table(const RaterAgreement& a, const std::vector<std::string>& raters) {
  std::string rows;
  for (const PairAgreement& p : a.pairs)
    rows += "<tr><td>" + rater(raters, p.a) + "&#8211;" + rater(raters, p.b) + "</td><td>" +
            value_or_dash(p.observed.kappa, 3) + "</td><td>" + value_or_dash(p.implied.kappa, 3) + "</td><td>" +
            value_or_dash(p.observed.weighted_kappa, 3) + "</td><td>" + value_or_dash(p.implied.weighted_kappa, 3) +
            "</td><td>" + value_or_dash(p.homogeneity.p, 4) + "</td></tr>\n";
  // Without pairs the heading goes too, so the report shows no empty table.
  if (rows.empty()) return "";
  return "<h3>Pairs of raters, observed and implied by the model</h3>\n<table>\n<tr><th>pair</th><th>kappa</th><th>implied</th><th>weighted kappa</th><th>implied</th>"
         "<th>marginal homogeneity p</th></tr>\n" + rows + "</table>\n";
}

std::string panel_table(const PanelDesign& d, const std::vector<std::string>& raters) {
  std::string rows;
  for (const PanelRow& r : d.rows) {
    std::string best;
    // The separator goes in only once a name is there: raters 1 and 3 named A and C give "A, C".
    for (int i : r.best_raters) best += (best.empty() ? "" : ", ") + rater(raters, i);
    rows += "<tr><td>" + std::to_string(r.k) + "</td><td>" + fixed(r.best, 3) + "</td><td>" + best + "</td><td>" +
            fixed(r.average, 3) + "</td><td>" + value_or_dash(r.chosen, 3) + "</td></tr>\n";
  }
  // The figures are formatted alike for both measures; only this heading tells the reader which
  // one they are.
  const std::string heading = d.measure == PanelMeasure::reliability ? "Reliability of the EAP score by the raters per case"
                                                                     : "Accuracy of classification by the raters per case";
  return "<h3>" + heading + "</h3>\n<table>\n<tr><th>raters</th><th>best</th><th>who</th><th>average</th><th>chosen</th></tr>\n" +
         rows + "</table>\n";
}

std::string raters_sections(const std::vector<RaterAccuracy>& accuracy, const FitAgreement& a,
                            const std::vector<std::string>& raters, const std::string& caption) {
  // The caption is inserted as it stands, so it must already be valid as HTML.
  return "<h2>Raters</h2>\n" + accuracy_table(accuracy, raters) + "<h2>Agreement and panel design</h2>\n" +
         agreement_words(a) + pairs_table(a.agreement, raters) + panel_table(a.panel, raters) + "<figure>\n" +
         panel_chart(a) + "<figcaption>" + caption + "</figcaption>\n</figure>\n";
}

}  // namespace vornfit
