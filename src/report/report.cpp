/*
 * Writes the results report to st.io.output, one function per section, each through static layouts
 * that are built on the first call and then reused. Sections 1 to 3 are always written, while 4, 5
 * and 6 depend on switches in the run state. The order of calls matters because the report also
 * changes that state: the fit statistics store XSQ before it is printed, and RECRUIT rescales
 * CPROB in place. Section 6 therefore comes last, after section 3 has printed and used CPROB as
 * the run left it.
 */
#include "report/report.h"

#include <cmath>

#include "records/layout.h"
#include "report/fit_statistics.h"
#include "report/recruit.h"

namespace vorn {
namespace {

void blank_lines(LineSink& out, int n) {
  static const Layout kBlank(R"((""))");
  for (int k = 0; k < n; ++k) out.write(kBlank, {});
}

// Banner and section 1.
void write_design(const RunState& st, LineSink& out) {
  static const Layout kBanner(R"(("VORN -- Ostervane", /, "Version 1.0", /, /, 20A4))");
  static const Layout kHeading(R"(("1. DESIGN INFORMATION"))");
  static const Layout kItems(R"(("   Number of items or raters:       ", I6))");
  static const Layout kClasses(R"(("   Number of latent classes:        ", I6))");
  static const Layout kCategories(R"(("   Number of manifest categories:   ", I6))");
  static const Layout kEqualError(R"(("   Equal measurement error restriction"))");
  static const Layout kNormal(R"(("   Normal ogive"))");
  static const Layout kLogistic(R"(("   Logistic ogive"))");
  static const Layout kSimpleBias(R"(("   Simple bias model"))");
  static const Layout kIdentical(R"(("   Identical thresholds model"))");

  // The title line holds the 18 cells and stops at the 19th A4 item.
  ValueList title;
  for (int k = 1; k <= TITLECELLS; ++k) title.push(st.TITLE[k]);
  out.write(kBanner, title);
  blank_lines(out, 2);
  out.write(kHeading, {});
  blank_lines(out, 1);
  out.write(kItems, {st.NITEM});
  out.write(kClasses, {st.NCLASS});
  out.write(kCategories, {st.NCAT});
  blank_lines(out, 1);

  if (st.KEQERR == 1) out.write(kEqualError, {});
  // One of the two ogive lines always appears, and a KOGIVE other than 1 counts as normal. The
  // threshold lines below differ: a KTHRES other than 1 or 2 prints nothing.
  out.write(st.KOGIVE == 1 ? kLogistic : kNormal, {});
  if (st.KTHRES == 1) out.write(kSimpleBias, {});
  if (st.KTHRES == 2) out.write(kIdentical, {});
  blank_lines(out, 2);
}

// Section 2.
void write_fit_statistics(RunState& st, LineSink& out, int32_t flag) {
  static const Layout kHeading(R"(("2. FIT STATISTICS"))");
  // Layouts with both F9.2 and F14.6 show one statistic at two precisions, so the caller passes it
  // twice: 123.456789 appears as 123.46 and as 123.456789.
  static const Layout kLikelihoodRatio(R"(("   Likelihood ratio chi-square      ", F9.2, 4X, F14.6))");
  static const Layout kPearson(R"(("   Pearson chi-square               ", F9.2, 4X, F14.6))");
  static const Layout kEstimated(R"(("   Number of estimated parameters   ", I6))");
  static const Layout kFreedom(R"(("   Degrees of freedom               ", I6))");
  static const Layout kRatio(R"(("   Pearson chi-square / df          ", F9.2))");
  // With no degrees of freedom the ratio is undefined: its field is filled
  // with asterisks, as for a value too wide for it.
  static const Layout kRatioUndefined(R"(("   Pearson chi-square / df          ", 9("*")))");
  static const Layout kLikelihood(R"(("   Ln-likelihood                    ", F9.2, 4X, F14.6))");
  static const Layout kAic(R"(("   AIC                              ", F9.2, 4X, F14.6))");
  static const Layout kSchwarz(R"(("   Schwarz index                    ", F9.2, 4X, F14.6))");
  static const Layout kIterations(R"(("   STEPIT iterations                ", I6))");
  static const Layout kReached(R"(("   Convergence reached"))");
  static const Layout kNotReached(R"(("   Convergence not reached"))");

  out.write(kHeading, {});
  blank_lines(out, 1);
  out.write(kLikelihoodRatio, {st.GSQ, st.GSQ});
  // This call must stay ahead of the Pearson line, because it stores the completed chi-square in
  // st.XSQ, which that line and the ratio below read.
  const FitStatistics fs = fit_statistics(st);
  out.write(kPearson, {st.XSQ, st.XSQ});
  out.write(kEstimated, {st.NEST});
  out.write(kFreedom, {fs.df});
  blank_lines(out, 1);

  // The test uses the 32-bit df that was just printed, and it keeps the division below from
  // dividing by 0.
  if (fs.df == 0) {
    out.write(kRatioUndefined, {});
  } else {
    out.write(kRatio, {static_cast<double>(static_cast<LD>(st.XSQ) / fs.df)});
  }
  out.write(kLikelihood, {fs.lnl, fs.lnl});
  out.write(kAic, {fs.aic, fs.aic});
  out.write(kSchwarz, {fs.schwarz, fs.schwarz});
  blank_lines(out, 1);

  out.write(kIterations, {st.NEVAL});
  // A flag other than 0 or 1 prints neither line.
  if (flag == 1) out.write(kReached, {});
  if (flag == 0) out.write(kNotReached, {});
  blank_lines(out, 2);
}

// Share of the latent variance in the variance of each item's latent
// response, whose error part has standard deviation 1/ALPHA.
struct Reliability {
  // Entries run from 1 to NALPHA, one for each ALPHA rather than one for each item, and entry 0 is
  // unused. The value held is the square root of the variance share.
  double rho[MAXITEM + 1];
  double mean_alpha;
  double mean_rho;
};

// The mean m and variance v of the class locations are weighted by CPROB as it stands, without
// rescaling. Classes at -1 and 1 with probability 0.5 each give m = 0 and v = 1; an ALPHA of 2
// then gives e = 0.25 and rho = sqrt(1 / 1.25), about 0.894.
Reliability reliability(const RunState& st) {
  double m = 0;
  for (int c = 1; c <= st.NCLASS; ++c) m = static_cast<double>(m + static_cast<LD>(st.CPROB[c]) * st.CLOC[c]);
  double v = 0;
  for (int c = 1; c <= st.NCLASS; ++c) {
    const LD d = static_cast<LD>(st.CLOC[c]) - m;
    // Each step is worked out in LD and rounded to double when stored. Keeping the running sum in
    // LD instead could change the last digits.
    v = static_cast<double>(v + d * d * st.CPROB[c]);
  }
  Reliability r{};
  for (int a = 1; a <= st.NALPHA; ++a) {
    const LD alpha = st.ALPHA[a];
    const double e = static_cast<double>(1.0L / (alpha * alpha));
    r.rho[a] = static_cast<double>(sqrtl(static_cast<LD>(v) / (static_cast<LD>(e) + v)));
    // Dividing each term builds the means without a final division, so with NALPHA at 0 the loop
    // does not run and both means stay 0.
    r.mean_alpha = static_cast<double>(r.mean_alpha + alpha / st.NALPHA);
    r.mean_rho = static_cast<double>(r.mean_rho + static_cast<LD>(r.rho[a]) / st.NALPHA);
  }
  return r;
}

// Sections 3a and 3b: one row per class.
void write_class_parameters(const RunState& st, LineSink& out) {
  static const Layout kHeading(R"(("3. PARAMETER ESTIMATES"))");
  static const Layout kLocations(R"(("   a. Latent class location parameters"))");
  static const Layout kProbabilities(R"(("   b. Latent class probabilities  "))");
  // The callers pass only two values, so the row stops at the first A4 item, as the title line
  // does. The 7X before it only moves the column and leaves no trailing blanks.
  static const Layout kClassRow(R"((I7, F10.3, 7X, 6A4))");

  out.write(kHeading, {});
  blank_lines(out, 1);
  out.write(kLocations, {});
  blank_lines(out, 1);
  for (int c = 1; c <= st.NCLASS; ++c) out.write(kClassRow, {c, st.CLOC[c]});
  blank_lines(out, 1);
  out.write(kProbabilities, {});
  blank_lines(out, 1);
  for (int c = 1; c <= st.NCLASS; ++c) out.write(kClassRow, {c, st.CPROB[c]});
}

// Section 3c.
void write_measurement_error(const RunState& st, LineSink& out) {
  static const Layout kHeading(
      R"(("   c. Measurement error", /, /, "      Item/                       ", /, "      rater      alpha      rho   ", /, "      ------     -----     -----  "))");
  static const Layout kItemRow(R"((I10, 2X, 2F10.3))");
  static const Layout kCommonRow(R"((7X, "all", 2X, 2F10.3))");
  static const Layout kMean(R"((12X, "     -----     -----", /, 6X, "Mean", 2X, 2F10.3))");

  const Reliability r = reliability(st);
  blank_lines(out, 1);
  out.write(kHeading, {});
  // A single ALPHA gets one row labelled "all", and the return skips the mean rows, which would
  // only repeat it.
  if (st.NALPHA == 1) {
    out.write(kCommonRow, {st.ALPHA[1], r.rho[1]});
    return;
  }
  for (int a = 1; a <= st.NALPHA; ++a) out.write(kItemRow, {a, st.ALPHA[a], r.rho[a]});
  out.write(kMean, {r.mean_alpha, r.mean_rho});
}

// Section 3d, and the biases of the simple bias model.
void write_thresholds(const RunState& st, LineSink& out) {
  static const Layout kHeading(
      R"(("   d. Threshold parameters", /, /, "      Item/     Manifest    Threshold", /, "      rater     category     estimate", /, "      ------    --------    ---------"))");
  static const Layout kItemRow(R"((I10, I11, F15.3))");
  static const Layout kCommonRow(R"((7X, "all", 2X, I10, F15.3))");
  static const Layout kBias(R"(("      Bias for item/rater", I3, ": ", F7.3))");

  blank_lines(out, 1);
  out.write(kHeading, {});
  // NTSET counts the sets of thresholds. With two categories a set is a single row, so no blank
  // line is put between sets then.
  for (int t = 1; t <= st.NTSET; ++t) {
    // A blank line separates the blocks of items that have several thresholds.
    if (t > 1 && st.NCAT > 2) blank_lines(out, 1);
    // Category 1 has no threshold, so NCAT categories give NCAT - 1 rows: with 4 categories j runs
    // over 2, 3 and 4.
    for (int j = 2; j <= st.NCAT; ++j) {
      // Only with KTHRES at 0 is the set number t printed as the item number; otherwise the rows
      // are labelled "all".
      if (st.KTHRES == 0) {
        out.write(kItemRow, {t, j, st.THRESH[t][j]});
      } else {
        out.write(kCommonRow, {j, st.THRESH[t][j]});
      }
    }
  }
  if (st.KTHRES == 1) {
    blank_lines(out, 1);
    for (int i = 1; i <= st.NITEM; ++i) out.write(kBias, {i, st.BIAS[i]});
  }
}

// Section 4: every stored cell in storage order.
void write_frequencies(const RunState& st, LineSink& out) {
  static const Layout kHeading(R"(("4. OBSERVED/EXPECTED FREQUENCIES"))");
  static const Layout kColumns(
      R"(("              Observed       Expected", /, "   Cell      frequency      frequency", 7X, "Rating Pattern", /, "   -----     ---------      ---------", 7X, 30("-")))");
  // Both layouts start the ratings in the same column, since 7 + 14 + 15 + 8 = 44 characters come
  // first, which is also where the 30 dashes of the heading begin. Up to 15 items take two columns
  // each and up to 30 take one, so either way the pattern fits under the dashes. A change to one
  // width must be made in the heading and in both rows.
  static const Layout kRowShort(R"((I7, F14.0, F15.2, 8X, 15I2))");
  static const Layout kRowLong(R"((I7, F14.0, F15.2, 8X, 30I1))");
  static const Layout kCases(R"(("   Total number of cases           ", F12.0))");
  static const Layout kExpected(R"(("   Total expected frequencies      ", F16.4))");

  blank_lines(out, 2);
  out.write(kHeading, {});
  blank_lines(out, 1);
  out.write(kColumns, {});
  const Layout& row = st.NITEM <= 15 ? kRowShort : kRowLong;
  // Only stored cells are summed, so the total can fall short of TOTFRQ when some possible
  // patterns are not stored. fit_statistics adds that same difference to the Pearson chi-square.
  double total = 0;
  for (int i = 1; i <= st.NCELL; ++i) {
    ValueList values;
    values.push(i);
    values.push(st.FREQ[i]);
    values.push(st.EXPFRQ[i]);
    for (int k = 1; k <= st.NITEM; ++k) values.push(st.PATT[i][k]);
    out.write(row, values);
    total = static_cast<double>(static_cast<LD>(total) + st.EXPFRQ[i]);
  }
  blank_lines(out, 1);
  out.write(kCases, {st.TOTFRQ});
  out.write(kExpected, {total});
}

// Section 5: items outermost, categories innermost.
void write_conditional_probabilities(const RunState& st, LineSink& out) {
  static const Layout kHeading(
      R"(("5. CONDITIONAL RATING PROBABILITIES", /, /, "    Item/   Latent   Manifest   Conditional ", /, "    rater    class   category   probability ", /, "    -----   ------   --------   ----------- "))");
  static const Layout kRow(R"((I8, 2I9, F15.4))");

  blank_lines(out, 2);
  out.write(kHeading, {});
  for (int i = 1; i <= st.NITEM; ++i) {
    if (i > 1) blank_lines(out, 1);
    for (int c = 1; c <= st.NCLASS; ++c) {
      // PCOND is indexed by item, class and category, in the order of the printed columns. Three
      // items, 2 classes and 4 categories give 24 rows, with a blank line before items 2 and 3.
      for (int j = 1; j <= st.NCAT; ++j) out.write(kRow, {i, c, j, st.PCOND[i][c][j]});
    }
  }
}

// Section 6: its heading here, the rest from RECRUIT. The run of dashes under
// "Rating Pattern" covers 20 items, or 30 beyond that.
void write_classification(RunState& st, LineSink& out) {
  static const Layout kHeadingShort(
      R"(("6.  CLASSIFICATION/SCORING ", /, /, 37X, " Modal      Latent", /, 12X, " Observed    Assigned    proba-       trait    ", /, "    Cell    frequency       class    bility       score", "    Rating Pattern", /, "    ----    ---------    --------    ------     -------", "    --------------------"))");
  static const Layout kHeadingLong(
      R"(("6.  CLASSIFICATION/SCORING ", /, /, 37X, " Modal      Latent", /, 12X, " Observed    Assigned    proba-       trait    ", /, "    Cell    frequency       class    bility       score", "    Rating Pattern", /, "    ----    ---------    --------    ------     -------", "    ------------------------------"))");

  blank_lines(out, 2);
  // This limit is 20 although RECRUIT changes its row layout after 10 items. Up to 10 ratings take
  // two columns each and 11 to 20 take one, so neither needs more than 20 dashes; only from 21
  // items on is the longer run needed.
  out.write(st.NITEM <= 20 ? kHeadingShort : kHeadingLong, {});
  RECRUIT(st);
}

}  // namespace

void REPORT(RunState& st, int32_t flag) {
  LineSink& out = st.io.output;
  write_design(st, out);
  write_fit_statistics(st, out, flag);
  write_class_parameters(st, out);
  write_measurement_error(st, out);
  write_thresholds(st, out);
  // A section that is switched off leaves a gap in the numbering, because the numbers are part of
  // the heading texts: without KPRFRQ the report goes from 3 to 5.
  if (st.KPRFRQ != 0) write_frequencies(st, out);
  if (st.KPRCND != 0) write_conditional_probabilities(st, out);
  // With KPRCLS at 0 RECRUIT does not run, so CPROB also keeps its unscaled values after the
  // report.
  if (st.KPRCLS != 0) write_classification(st, out);
}

}  // namespace vorn
