#include "report/recruit.h"

#include "records/layout.h"

namespace vorn {
namespace {

// Class probabilities rescaled to sum 1; the sum is formed in class order.
void renormalise_class_probabilities(RunState& st) {
  LD sum = 0;
  for (int c = 1; c <= st.NCLASS; ++c) sum += st.CPROB[c];
  const double s = static_cast<double>(sum);
  for (int c = 1; c <= st.NCLASS; ++c) st.CPROB[c] = static_cast<double>(st.CPROB[c] / static_cast<LD>(s));
}

// Probability of the rating pattern of cell i given class c, in item order.
double pattern_likelihood(const RunState& st, int i, int c) {
  LD product = 1;
  for (int k = 1; k <= st.NITEM; ++k) product *= st.PCOND[k][c][st.PATT[i][k]];
  return static_cast<double>(product);
}

// Posterior probabilities of the classes for cell i, against the model
// probability of the pattern that the objective function stored (not a sum
// formed here, so with the 1e-10 floor they need not sum to 1).
void posteriors(const RunState& st, int i, double p[]) {
  const double pi = static_cast<double>(static_cast<LD>(st.EXPFRQ[i]) / st.TOTFRQ);
  for (int c = 1; c <= st.NCLASS; ++c) {
    const double lambda = pattern_likelihood(st, i, c);
    p[c] = static_cast<double>((static_cast<LD>(st.CPROB[c]) * lambda) / pi);
  }
}

// The class of highest posterior probability; a strict comparison gives a tie
// to the lower class, and no class qualifies unless its probability is above 0.
CellClass modal_class(const RunState& st, const double p[]) {
  CellClass cc{0, 0.0, 0.0};
  for (int c = 1; c <= st.NCLASS; ++c) {
    if (p[c] > cc.pmax) {
      cc.a = c;
      cc.pmax = p[c];
    }
  }
  return cc;
}

double posterior_mean_location(const RunState& st, const double p[]) {
  LD sum = 0;
  for (int c = 1; c <= st.NCLASS; ++c) sum += static_cast<LD>(st.CLOC[c]) * p[c];
  return static_cast<double>(sum);
}

}  // namespace

CellClass classify_cell(const RunState& st, int i, double p[]) {
  posteriors(st, i, p);
  CellClass cc = modal_class(st, p);
  cc.score = posterior_mean_location(st, p);
  return cc;
}

Classification classify(RunState& st) {
  Classification cl{};
  renormalise_class_probabilities(st);
  for (int i = 1; i <= st.NCELL; ++i) {
    double p[MAXCLS + 1];
    const CellClass cc = classify_cell(st, i, p);
    const LD share = static_cast<LD>(st.FREQ[i]) / st.TOTFRQ;
    if (cc.a >= 1) {
      for (int c = 1; c <= st.NCLASS; ++c) cl.J[c][cc.a] = static_cast<double>(cl.J[c][cc.a] + share * p[c]);
    }
    cl.PCC = static_cast<double>(cl.PCC + share * cc.pmax);
    if (cc.a >= 1) cl.A[cc.a] = static_cast<double>(cl.A[cc.a] + share);
    cl.cell[i] = cc;
  }
  return cl;
}

void RECRUIT(RunState& st) {
  static const Layout kRowShort(R"((I8, F12.0, I10, F13.4, F12.4, 4X, 15I2))");
  static const Layout kRowLong(R"((I8, F12.0, I10, F13.4, F12.4, 4X, 30I1))");
  static const Layout kCorrect(R"((/, "  Percent correctly classified:", F8.4, /, /, "  Percent assigned to:", /))");
  static const Layout kAssigned(R"(("    Latent Class ", I2, "            ", F8.4))");
  // Room for a ninth class number in the heading, so that with 9 classes the
  // last column is labelled like the others (8I8 would start the layout over).
  static const Layout kJointHead(R"((/, "  Classification/membership joint probabilities:", /, /, "  Latent    Assigned Latent Class", /, "  Class", 9I8))");
  static const Layout kJointRule(R"((2X, "------", 3X, 62("-")))");
  static const Layout kJointRow(R"((I5, 4X, 10F8.4))");

  const Classification cl = classify(st);
  LineSink& out = st.io.output;

  const Layout& row = st.NITEM <= 10 ? kRowShort : kRowLong;
  for (int i = 1; i <= st.NCELL; ++i) {
    const CellClass& cc = cl.cell[i];
    ValueList values;
    values.push(i);
    values.push(st.FREQ[i]);
    values.push(cc.a);
    values.push(cc.pmax);
    values.push(cc.score);
    for (int k = 1; k <= st.NITEM; ++k) values.push(st.PATT[i][k]);
    out.write(row, values);
  }

  out.write(kCorrect, {cl.PCC});
  for (int c = 1; c <= st.NCLASS; ++c) out.write(kAssigned, {c, cl.A[c]});

  ValueList classes;
  for (int c = 1; c <= st.NCLASS; ++c) classes.push(c);
  out.write(kJointHead, classes);
  out.write(kJointRule, {});
  for (int c = 1; c <= st.NCLASS; ++c) {
    ValueList values;
    values.push(c);
    for (int a = 1; a <= st.NCLASS; ++a) values.push(cl.J[c][a]);
    out.write(kJointRow, values);
  }
}

}  // namespace vorn
