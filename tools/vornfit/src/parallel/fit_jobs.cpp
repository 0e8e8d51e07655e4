/*
 * Ranks two fits of one model and converts fitting methods to and from their names.
 */
#include "parallel/fit_jobs.h"

namespace vornfit {

bool better(const StartFit& a, const StartFit& b) {
  if (preferred(a.check, b.check)) return true;
  if (preferred(b.check, a.check)) return false;
  // Tied fits are settled by number, not by which finished first.
  return a.start < b.start;
}

const char* method_name(Method m) { return m == Method::lbfgs ? "lbfgs" : "stepit"; }

std::optional<Method> parse_method(const std::string& name) {
  for (Method m : {Method::lbfgs, Method::stepit})
    if (name == method_name(m)) return m;
  return std::nullopt;
}

}  // namespace vornfit
