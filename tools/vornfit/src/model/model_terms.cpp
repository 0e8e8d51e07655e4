#include "model/model_terms.h"

#include "base/number_text.h"
#include "model/model.h"

namespace vornfit {

// The report's reading of the switches: KTHRES 1 and 2 name their models,
// other values keep thresholds per rater; only KOGIVE = 1 is named logistic.
std::string threshold_model_of(int32_t KTHRES) {
  if (KTHRES == 1 || KTHRES == 2) return threshold_name(static_cast<ThresholdModel>(KTHRES));
  return threshold_name(ThresholdModel::per_rater);
}

std::string ogive_of(int32_t KOGIVE) { return KOGIVE == 1 ? "logistic" : "normal"; }

std::string data_form_of(int32_t KDATA) { return KDATA == 1 ? "pattern list" : "full table"; }

std::string rater_model_words(const RatingModel& m) {
  return threshold_model_of(m.KTHRES) + " thresholds, " + (m.KEQERR == 1 ? "equal measurement error, " : "") +
         ogive_of(m.KOGIVE) + " ogive";
}

std::string model_words(const RatingModel& m) { return counted(m.NCLASS, "class", "classes") + ", " + rater_model_words(m); }

}  // namespace vornfit
