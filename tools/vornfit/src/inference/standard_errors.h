// Standard errors of the reported quantities from the observed information:
// the Hessian of -LL with respect to the free parameters (analytic, in one
// pass over the patterns: loglikelihood_hessian),
// taken on the identified directions only (those that move some cell
// probability), inverted there, and carried to every canonical quantity by
// the delta method. The canonical quantities do not change along the
// directions the data cannot see, so this is the information of an
// identified parametrisation; a quantity that does change along them is
// not identified and gets no standard error. Parameters held fixed or on a
// search limit are treated as known.
#pragma once

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estimation/fit_check.h"
#include "model/identification.h"
#include "model/rating_model.h"

namespace vornfit {

struct QuantityErrors {
  std::vector<std::optional<double>> se;  // per reported quantity (canonical.h)
  std::vector<std::string> note;          // per quantity: why it has none, "" when it has one
  // covariance[k][l] of quantities k and l by the same delta method, NaN
  // where either has no standard error; empty when none has one or when
  // it was not asked for.
  std::vector<std::vector<double>> covariance;
};

// The observed information of a fit on its identified directions, inverted:
// what every standard error of the fit is computed from.
struct Information {
  std::string unavailable;    // why there is none ("" when there is)
  std::vector<int> free;      // the parameters it is over (not held fixed, not on a limit)
  int rank = 0;               // the directions the data see among them (identification.h)
  Eigen::MatrixXd covariance;  // over `free`, in their order
  Eigen::MatrixXd null_space;  // the directions the data cannot see, over `free`
};
// `id`: the identification of the fit over the parameters not held fixed
// and not on a search limit, when the caller has it; `threads`: at most
// this many (0: one per core) share the work of each step.
Information information(const RatingModel& m, const std::vector<double>& parm, const FitCheck& check, int threads = 0);
Information information(const RatingModel& m, const std::vector<double>& parm, const FitCheck& check,
                        const Identification& id, int threads = 0);
// `info` (its parameters and rank set) completed from the observed
// information H over info.free: inverted on the identified directions of
// `id`, or info.unavailable set when it is singular there.
Information identified_inverse(Information info, const Eigen::MatrixXd& H, const Identification& id);
// The parameters the information is over: not held fixed, not on a limit.
std::vector<int> informative_parameters(const RatingModel& m, const FitCheck& check);
// The column of each parameter (at its number, from 1) in info.free; -1
// for one not there.
std::vector<int> information_columns(const Information& info, const RatingModel& m);

// Quantities of the fit as a function of the parameter vector.
using Quantities = std::function<std::vector<double>(const std::vector<double>& parm)>;

// The standard errors of f(parm) by the delta method (central differences
// of f, steps scaled to each parameter), and with
// `with_covariance` their covariance too (Q x Q: not for the rating
// probabilities of a large design, which are raters x classes x categories).
QuantityErrors delta_method(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                            const Quantities& f, bool with_covariance, int threads = 0);
// The same from the quantities' derivatives: row k is d q_k / d PARM over
// info.free, in its order. Each quantity depends on a few parameters, so
// the rows are sparse.
using QuantityJacobian = Eigen::SparseMatrix<double, Eigen::RowMajor>;
QuantityErrors delta_method(const Information& info, const QuantityJacobian& D, bool with_covariance);

// The standard errors of the reported quantities (canonical.h), classes in
// `order`.
QuantityErrors standard_errors(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                               const std::vector<int>& order, int threads = 0);

// The se_note of a quantity that changes along directions the data cannot see.
inline constexpr const char* kNotIdentified = "not identified";

// The relative step of the central differences for a parameter of size 1.
inline constexpr double kRelativeStep = 1e-5;

// The step of the central differences for parameter K (from 1; beyond
// NPARM a membership coefficient): relative to its size, and for a class
// weight to the weights' sum, never crossing 0.
double difference_step(const RatingModel& m, const std::vector<double>& parm, int K);

}  // namespace vornfit
