/*
 * Turns a fit's analysis into bytes and back through cereal's portable binary archive. One
 * serialize template per type serves both directions, so writing and reading share a field order.
 * A tag goes in front; reading decodes the analysis after it only if the tag matches, and bytes
 * that do not decode end in a ToolError naming the path.
 */
#include "inference/stored_analysis.h"

#include <sstream>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "base/every_member.h"
#include "base/tool_error.h"
#include "estimation/fit_check_archive.h"

namespace vornfit {

// Every member, in one list per type for both directions.
template <class A>
void serialize(A& a, BoundaryEstimate& x) {
  // The archive stores values without names, so the order of this list is the file layout:
  // reordering, adding or dropping a member makes files written under the same kTag decode
  // wrongly.
  every_member(a, x, x.rater, x.category, x.classes, x.every_class);
}
template <class A>
void serialize(A& a, InformationCriteria& x) {
  every_member(a, x, x.parameters, x.df, x.AIC, x.BIC, x.aBIC, x.CAIC);
}
template <class A>
void serialize(A& a, Quantity& x) {
  every_member(a, x, x.block, x.cls, x.set, x.category);
}
template <class A>
void serialize(A& a, ReportedEstimate& x) {
  every_member(a, x, x.quantity, x.parameter, x.estimate, x.engine_estimate, x.se, x.se_note);
}
template <class A>
void serialize(A& a, ResponseProbability& x) {
  every_member(a, x, x.rater, x.cls, x.category, x.probability, x.se, x.se_note);
}
template <class A>
void serialize(A& a, RaterAccuracy& x) {
  every_member(a, x, x.rater, x.measure, x.value, x.se, x.se_note);
}
template <class A>
void serialize(A& a, PairResidual& x) {
  every_member(a, x, x.a, x.b, x.X2, x.df);
}
template <class A>
void serialize(A& a, TableAgreement& x) {
  every_member(a, x, x.agreement, x.kappa, x.weighted_kappa);
}
template <class A>
void serialize(A& a, HomogeneityTest& x) {
  every_member(a, x, x.statistic, x.df, x.p);
}
template <class A>
void serialize(A& a, PairAgreement& x) {
  every_member(a, x, x.a, x.b, x.cases, x.observed, x.implied, x.homogeneity);
}
template <class A>
void serialize(A& a, ClassificationQuality& x) {
  every_member(a, x, x.entropy_R2, x.average_posterior, x.assigned, x.misclassified);
}
template <class A>
void serialize(A& a, FitAnalysis& x) {
  every_member(a, x, x.check, x.local_rank, x.boundary, x.ic, x.order, x.estimates, x.covariance, x.responses,
               x.accuracy, x.residuals, x.observed_pairs, x.quality);
}

namespace {

// Leads the archive, so that another file under its name is refused.
constexpr const char* kTag = "vornfit fit analysis 1";

}  // namespace

std::string stored_analysis_bytes(const FitAnalysis& f) {
  std::ostringstream out;
  {
    // The inner scope destroys the archive before out.str(), since cereal promises complete output
    // only then.
    cereal::PortableBinaryOutputArchive a(out);
    a(std::string(kTag), const_cast<FitAnalysis&>(f));
  }
  return out.str();
}

FitAnalysis read_stored_analysis(const std::string& path, const std::string& bytes) {
  std::istringstream in(bytes);
  std::string tag;
  FitAnalysis f;
  try {
    cereal::PortableBinaryInputArchive a(in);
    a(tag);
    // On another tag f is left empty and the check below throws.
    if (tag == kTag) a(f);
  } catch (const std::exception&) {
    // The tag may already have matched when decoding f fails, so it is cleared to make the check
    // below refuse the half-filled analysis.
    tag.clear();
  }
  // Bytes left over after a complete analysis are refused too.
  if (tag != kTag || in.peek() != std::char_traits<char>::eof())
    throw ToolError(path + ": not an analysis that vornfit fit wrote; run vornfit fit again");
  return f;
}

}  // namespace vornfit
