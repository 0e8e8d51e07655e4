#include "model_terms.h"

#include "model.h"
#include "number_text.h"

namespace vornfit {

std::string title_of(const vorn::RunState& st) {
  std::string title;
  for (int k = 1; k <= vorn::TITLECELLS; ++k) title.append(st.TITLE[k].c, 4);
  return title.substr(0, title.find_last_not_of(' ') + 1);
}

// The report's reading of the switches: KTHRES 1 and 2 name their models,
// other values keep thresholds per rater; only KOGIVE = 1 is named logistic.
std::string threshold_model_of(const vorn::RunState& st) {
  if (st.KTHRES == 1 || st.KTHRES == 2) return threshold_name(static_cast<ThresholdModel>(st.KTHRES));
  return threshold_name(ThresholdModel::per_rater);
}

std::string ogive_of(const vorn::RunState& st) { return st.KOGIVE == 1 ? "logistic" : "normal"; }

std::string model_words(const vorn::RunState& st) {
  return counted(st.NCLASS, "class", "classes") + ", " + threshold_model_of(st) + " thresholds, " +
         (st.KEQERR == 1 ? "equal measurement error, " : "") + ogive_of(st) + " ogive";
}

std::string data_form_of(const vorn::RunState& st) { return st.KDATA == 1 ? "pattern list" : "full table"; }

std::vector<int> pattern_of(const vorn::RunState& st, int cell) {
  return std::vector<int>(st.PATT[cell] + 1, st.PATT[cell] + 1 + st.NITEM);
}

}  // namespace vornfit
